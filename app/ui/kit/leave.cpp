/*
 * Holds one installable leave handler in a function-local static; pmLeave returns false while none
 * is installed.
 */
#include "app/ui/kit/leave.h"

#include <utility>

namespace {

std::function<bool(QWidget*)>& leaveHandler() {
    static std::function<bool(QWidget*)> h;
    return h;
}

}  // namespace

void pmSetLeaveHandler(std::function<bool(QWidget*)> handler) { leaveHandler() = std::move(handler); }

bool pmLeave(QWidget* from) { return leaveHandler() ? leaveHandler()(from) : false; }
