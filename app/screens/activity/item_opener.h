#pragma once
// Opens an item's page from a list, one at a time: a tap while one opens does nothing;
// coming back reloads the list, and a page that could not open says why on the list.

#include <QCoroTask>

#include <functional>

class QWidget;

class ItemOpener {
public:
    // list: the widget the opener belongs to (its member), which bounds what follows.
    ItemOpener(QWidget* list, std::function<void()> reload);

    // page starts opening when called (a task starts at once), so it is called only when
    // no other page is on its way.
    void open(const std::function<QCoro::Task<void>()>& page);

private:
    QWidget* list_;
    std::function<void()> reload_;
    bool opening_ = false;
};
