// Precompiled for the App library and the tests: the heavy, stable headers.
#pragma once
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtNetwork>
#include <QCoroTask>
#include <QCoroTimer>
#include <QCoroNetworkReply>
#include <QCoroFuture>
#include <nlohmann/json.hpp>
