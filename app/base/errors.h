#pragma once
// How a failure reads: the errors the server client and the key-value store throw, and the
// sentence a failed task shows. Apart from the client, so that the kit can show a failure
// without seeing the server.

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

// The sentences the server client shows when the server gave none.
inline const QString kUnreachableText = QStringLiteral("We could not reach Parlemontier. Check your connection and try again.");
inline const QString kServerErrorText = QStringLiteral("Something went wrong. Please try again.");

class ApiError;
// The sentence a failed task shows: the server's for an ApiError, else kServerErrorText.
// known (when given) says whether it was an ApiError.
QString failureText(const std::exception_ptr& error, bool* known = nullptr);

class ApiError : public std::exception {
public:
    ApiError(int status, QString message);
    const char* what() const noexcept override { return what_.c_str(); }

    int status;       // HTTP status, or 0 when no reply was obtained
    QString message;  // for the learner

private:
    std::string what_;
};

// A failure of the key-value store; screens show their own sentence for it.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
