/*
 * Keeps values in a hash and answers every call with an already-finished StoreResult future.
 * failReads and failWrites turn the matching calls into refusals without touching the hash.
 */
#include "tests/support/fake_store.h"

using platform::StoreResult;

QFuture<StoreResult> FakeStore::read(const QString& key) {
    if (failReads) return QtFuture::makeReadyFuture(StoreResult{false, QStringLiteral("read refused"), std::nullopt});
    if (!values.contains(key)) return QtFuture::makeReadyFuture(StoreResult{});
    return QtFuture::makeReadyFuture(StoreResult{true, {}, values.value(key)});
}

QFuture<StoreResult> FakeStore::write(const QString& key, const QVariant& value) {
    // Counted before the failure check, so refused writes and removes count too.
    ++writes;
    if (failWrites) return QtFuture::makeReadyFuture(StoreResult{false, QStringLiteral("write refused"), std::nullopt});
    values.insert(key, value);
    return QtFuture::makeReadyFuture(StoreResult{});
}

QFuture<StoreResult> FakeStore::remove(const QString& key) {
    ++writes;
    if (failWrites) return QtFuture::makeReadyFuture(StoreResult{false, QStringLiteral("write refused"), std::nullopt});
    values.remove(key);
    return QtFuture::makeReadyFuture(StoreResult{});
}
