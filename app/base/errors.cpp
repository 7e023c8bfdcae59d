/*
 * Builds the text that what() returns for an ApiError, and maps a stored exception to the sentence
 * a failed task shows.
 */
#include "app/base/errors.h"

#include <utility>

namespace {

std::string describe(int status, const QString& message) { return "ApiError(" + std::to_string(status) + "): " + message.toStdString(); }

}  // namespace

// what_ reads, for example, "ApiError(404): No such lesson".
ApiError::ApiError(int s, QString m) : status(s), message(std::move(m)), what_(describe(s, message)) {}

QString failureText(const std::exception_ptr& error, bool* known) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        if (known) *known = true;
        return e.message;
    } catch (...) {
        if (known) *known = false;
        return kServerErrorText;
    }
}
