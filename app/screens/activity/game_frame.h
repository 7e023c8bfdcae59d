#pragma once
// The loader most screens stand on: one GET of a server path, a spinner meanwhile, the
// error panel with "Try again" on failure, then the screen's body built from the reply.
// A late reply (of an older request, or after the frame has gone) is never shown.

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
};

// Makes the body from the reply (always a map) and the reload action.
using GameFrameBuilder = std::function<QWidget*(QWidget* frame, const Json& data, std::function<void()> reload)>;

class GameFrame : public QWidget {
    Q_OBJECT
public:
    GameFrame(QString path, GameFrameOptions options, GameFrameBuilder builder, QWidget* parent = nullptr);
    ~GameFrame() override;

    const std::optional<Json>& data() const { return data_; }
    const std::optional<QString>& error() const { return error_; }
    int generation() const { return generation_; }
    QWidget* body() const { return body_; }
    // Stops the voice, shows the spinner and loads again; the body starts afresh.
    void reload();

    static const QString kLoadFailed;

private:
    QCoro::Task<void> fetch();
    void rebuild();

    QString path_;
    GameFrameOptions options_;
    GameFrameBuilder builder_;
    std::optional<Json> data_;
    std::optional<QString> error_;
    int generation_ = 0;
    QVBoxLayout* layout_;
    QPointer<QWidget> shown_;
    QPointer<QWidget> body_;
};
