#pragma once
// The loader most screens stand on: one GET of a server path, a spinner meanwhile, the
// error panel with "Try again" on failure, then the screen's body built from the reply.
// A late reply (of an older request, or after the frame has gone) is never shown. Each of
// these shapes is built once and kept; a body that can show a new reply itself (renew)
// stays through a reload. A keyboard focus on a shape that goes is handed on to the one that
// comes: to the control the body names in its kArrival property, else to its first control.

#include "app/base/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

struct GameFrameOptions {
    QString title;
    bool dark = false;
    // With the data there, the body alone is the page (it draws its own page and top bar).
    bool bare = false;
    QString loading;  // a line under the spinner; "" for none
    // Hands a reload's reply to the body it built before; true when the body now shows it.
    // Without one (or on false) a reload builds the body afresh.
    std::function<bool(QWidget* body, const Json& data)> renew;
};

// Makes the body from the reply (always a map) and the reload action.
using GameFrameBuilder = std::function<QWidget*(QWidget* frame, const Json& data, std::function<void()> reload)>;

namespace kit {
class GmScreen;
}  // namespace kit
class PmFocusHandoff;
class PmProblem;

class GameFrame : public QWidget {
    Q_OBJECT
public:
    GameFrame(QString path, GameFrameOptions options, GameFrameBuilder builder, QWidget* parent = nullptr);
    ~GameFrame() override;

    const std::optional<Json>& data() const { return data_; }
    const std::optional<QString>& error() const { return error_; }
    int generation() const { return generation_; }
    QWidget* body() const { return body_; }
    // Stops the voice, shows the spinner and loads again; the body starts afresh unless it renews.
    void reload();

    static const QString kLoadFailed;
    // The body's property that holds the object name of its main control.
    static const char* const kArrival;

private:
    // The control that takes a focus held by a shape that went: the body's main control, or
    // the first of the body, the error panel or the loading page, whichever shows.
    QWidget* arrival() const;
    void handOn(const PmFocusHandoff& handoff, Qt::FocusReason why);
    void fetch();
    void render();
    void buildBody();
    QWidget* screen();

    QString path_;
    GameFrameOptions options_;
    GameFrameBuilder builder_;
    std::optional<Json> data_;
    std::optional<QString> error_;
    int generation_ = 0;
    QVBoxLayout* layout_;
    QPointer<kit::GmScreen> screen_;  // the top bar over the spinner, the problem or a framed body
    QPointer<QWidget> spinner_;
    QPointer<QWidget> problem_;  // the panel, in its cream box on dark pages
    QPointer<PmProblem> message_;
    QPointer<QWidget> body_;
    QPointer<QWidget> bodyFocus_;  // the body's focused control while a reload hides it
};
