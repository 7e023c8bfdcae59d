#pragma once
// What the hostile-reply suites share: the shapes of reply a server must never be able
// to crash the app with, built from the real reply of a route, and what is on view after.

#include "app/base/json.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class TestServer;

namespace hostile {

// Lists nested depth deep.
std::string nested(int depth);

// A 10 000-character French sentence, repeated.
QString longMessage();

// One hostile reply: a status and a body, and what kind of reply it is.
struct Shape {
    QString name;
    int status = 200;
    std::string body;
    enum Kind {
        Absent,   // does not decode, or is not a map: the screen shows its empty state
        Failed,   // an error status: the screen shows its error panel
        Mangled,  // a map whose members are wrong: anything but a crash or a spinner
    } kind = Absent;
    bool hugeNumbers = false;  // every number outside the 64-bit range
};

// The names of every shape, for a table's rows.
QStringList shapeNames();
// The shape of that name made from a route's real reply (a map).
Shape shape(const QString& name, const Json& real);

// The real reply with every number in it replaced by n.
Json withNumbers(const Json& v, const Json& n);
// The real reply with every member below the top one turned into a value of another kind.
Json swapped(const Json& v, int kind);

// What a screen left on view, in a word a table can compare.
enum class Left { Loading, Error, Empty, Done };
const char* name(Left left);

// Every text on view below root: texts, labels, chips, accessible names.
QStringList textsOnView(QWidget* root);
// A number on view that only an out-of-range conversion gives.
std::optional<QString> wrappedNumber(QWidget* root);
// Whether the error panel on view keeps its message to its lines and "Try again" in view.
bool problemFits(QWidget* window, QString* why);

// Whether the toast on view, if any, keeps its message to its lines inside the window.
bool toastFits(QWidget* window, QString* why);

// Answers the route's requests with the shape, once or always.
void answer(TestServer& server, const QString& path, const Shape& shape, const QString& method = {});
void answer(TestServer& server, const QString& path, int status, const std::string& body, const QString& method = {});

// Whether no logged request carries a header that a reply's text slipped in.
bool headersClean(const std::vector<Json>& requests);

template <class T = QWidget>
T* shown(QWidget* root, const QString& name = {});

// A table's rows: each route as sent (an empty shape), then under each shape; columns
// "route" (the route's index) and "shape". Routes are anything with a `name`.
template <class Route, size_t N, size_t M>
void addRows(const Route (&routes)[N], const char* const (&shapes)[M]) {
    for (size_t i = 0; i < N; ++i) {
        const QLatin1String name(routes[i].name);
        QTest::newRow(qPrintable(QStringLiteral("%1, as sent").arg(name))) << int(i) << QString();
        for (const char* s : shapes) QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, QLatin1String(s)))) << int(i) << QString::fromLatin1(s);
    }
}

// A screen that loads one route when opened, as the learner opens it.
struct LoadRoute {
    QString name;
    QString path;
    std::function<QWidget*()> open;
    // What the screen shows now; Loading until its load ended.
    std::function<Left(QWidget* screen)> left;
    // What the screen shows for a reply that is absent: its empty state unless it counts
    // such a reply as a failed load.
    Left absent = Left::Empty;
};
// The state of the loader inside a screen built on it.
Left frameLeft(QWidget* screen);

// Opens the route's screen against the named shape of its real reply and checks what it
// is left with: the empty state for a reply that is absent, the error panel (its message
// bounded, "Try again" in view) for an error status, anything but a spinner otherwise, and
// never a number only an out-of-range conversion gives. Fails the current test.
void checkLoad(TestServer& server, const LoadRoute& route, const QString& shapeName);
// Rows of routes × shapes, with columns "route" (an index) and "shape".
void loadRows(const std::vector<LoadRoute>& routes);

}  // namespace hostile

#include <QWidget>

template <class T>
T* hostile::shown(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}
