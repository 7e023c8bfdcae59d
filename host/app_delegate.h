#pragma once
// The application's two answers: quit when the last window closes, and keep no state of
// its own between runs (the app keeps what it needs on the server and in the store).

class QApplication;

class AppDelegate {
public:
    explicit AppDelegate(QApplication& app);
    static bool shouldTerminateAfterLastWindowClosed() { return true; }
    static bool supportsSecureRestorableState() { return true; }
};
