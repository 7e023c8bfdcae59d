#pragma once
// Stand-ins for screens that their own areas bring later: plain pages titled with their
// destination. Each destination is one small class (or function) here, so that the
// real screen replaces it by deleting its line and including the real header.

#include "app/ui/navigator.h"

#include <QString>
#include <QWidget>

#include <optional>

// A full page with the kit's top bar (back button and the destination's title) and a note:
// "This part of Parlemontier is not open yet." unless another is given.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, const QString& note = {}, QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

// A tab screen: the title alone, no way back.
class PlaceholderTab : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderTab(const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};
