#include "tests/support/suite_main.h"

#include "app/base/origins.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace suites {
namespace {

struct Suite {
    App app;
    Run run;
};

// Filled by the suites' static registrations, before main runs.
std::map<std::string, Suite>& all() {
    static std::map<std::string, Suite> suites;
    return suites;
}

std::string stem(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    const auto dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool add(const char* file, App app, Run run) {
    all()[stem(file)] = Suite{app, run};
    return true;
}

}  // namespace suites

int main(int argc, char* argv[]) {
    using namespace suites;
    std::string name = argc > 0 ? stem(argv[0]) : std::string();
    auto it = all().find(name);
    if (it == all().end() && argc > 1 && all().count(argv[1])) {
        // Named by the first argument: the suite sees the rest as its own arguments.
        name = argv[1];
        it = all().find(name);
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    if (it == all().end()) {
        std::fprintf(stderr, "usage: %s SUITE [QtTest options]; suites:\n", argc > 0 ? argv[0] : "suites");
        for (const auto& [suite, _] : all()) std::fprintf(stderr, "  %s\n", suite.c_str());
        return 2;
    }
    std::optional<QApplication> widgets;
    std::optional<QCoreApplication> core;
    if (it->second.app == App::Widgets) widgets.emplace(argc, argv);
    else core.emplace(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QCoreApplication::setApplicationName(QString::fromStdString(name));
    // The build's defaults are the stand-in of this computer (127.0.0.1:8700, its speech
    // socket on 8701): a learner's under scripts/run, or the one the run road starts. A suite
    // reaches only what it started itself, so until it says where, nothing answers.
    Origins::setCurrent(Origins::from(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("ws://127.0.0.1:1")));
    return it->second.run(argc, argv);
}
