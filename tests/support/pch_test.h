#pragma once
#include <QtTest>
