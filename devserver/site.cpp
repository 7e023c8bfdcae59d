// The page at "/": what this server is, where it keeps the learner's work, and how reminders
// are had with it. The app's schedule page sends a learner here when the device shows no
// notifications.

#include "devserver/server.h"

namespace {

// Builds the whole page on every request, so the storage paragraph follows whatever dataPath()
// returns at that moment. An empty path means nothing is kept on disk and gets its own fixed
// paragraph. Otherwise the path is HTML-escaped before it goes in, since a file-system path can
// hold characters such as < or &.
QString page(const DevServer& s) {
    const QString path = s.dataPath();
    const QString kept = path.isEmpty() ? QStringLiteral("<p>This run keeps nothing: accounts and progress are gone when it stops.</p>")
                                        : QStringLiteral(
                                              "<p>Your account and your progress are kept on this computer, in <code>%1</code>. "
                                              "To start afresh, stop the server and delete that file.</p>")
                                              .arg(path.toHtmlEscaped());
    // The storage paragraph is already HTML, so it fills %1 as it is; the rest of the page is
    // fixed text.
    return QStringLiteral(
               "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>Parlemontier on this computer</title>"
               "<style>body{font-family:sans-serif;max-width:36em;margin:2em auto;padding:0 1em;line-height:1.5;color:#1d2330}"
               "h1{font-size:1.5em}code{background:#f1ede6;padding:0 .2em}</style></head><body>"
               "<h1>Parlemontier on this computer</h1>"
               "<p>This is the local server that the Parlemontier app talks to when you try it on your own computer. "
               "It answers only this computer (127.0.0.1) and has no website of its own beyond this page.</p>%1"
               "<h2>Study reminders</h2>"
               "<p>This server sends no reminders, by e-mail or in the browser. Choose your days and your time in the app, "
               "under <b>You &rsaquo; Schedule</b>, and save them. Where your desktop shows notifications, turn on reminders "
               "on that page: a notification comes at your time on each day you chose, while Parlemontier is open. "
               "Otherwise, set an alarm or a calendar event for the same days and time.</p>"
               "</body></html>\n")
        .arg(kept);
}

// The lambda given to Routes registers a single handler, GET on "/", which captures the server by
// reference, so the server has to outlive the route. The reply is the page encoded as UTF-8, with
// a content type that names the same charset.
Routes site([](DevServer& s) { s.on(QStringLiteral("GET"), QStringLiteral("/"), [&s](Request&) { return Reply::bytes(page(s).toUtf8(), "text/html; charset=utf-8"); }); });

}  // namespace
