/*
 * Keeps services in registration order and reparents each to the registry, so Qt deletes them with
 * it; a key added again keeps its original place and its old service is deleted.
 */
#include "platform/registry.h"

namespace platform {

Registry::Registry(QObject* parent) : QObject(parent) {}

void Registry::add(const QString& key, QObject* service) {
    if (!service) return;
    service->setParent(this);
    for (auto& e : entries_) {
        if (e.key == key) {
            // Adding the object already held under this key must not delete it, or the entry would
            // point at freed memory.
            if (e.service != service) delete e.service;
            e.service = service;
            return;
        }
    }
    entries_.push_back({key, service});
}

QObject* Registry::find(const QString& key) const {
    for (const auto& e : entries_)
        if (e.key == key) return e.service;
    return nullptr;
}

QStringList Registry::keys() const {
    QStringList out;
    for (const auto& e : entries_) out << e.key;
    return out;
}

}  // namespace platform
