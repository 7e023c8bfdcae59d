#include "app/screens/activity/item_opener.h"

#include "app/ui/kit/toast.h"
#include "app/ui/start.h"

#include <QWidget>

#include <utility>

ItemOpener::ItemOpener(QWidget* list, std::function<void()> reload) : list_(list), reload_(std::move(reload)) {}

void ItemOpener::open(const std::function<QCoro::Task<void>()>& page) {
    if (opening_) return;
    opening_ = true;
    // The follow-ups run only while the list lives, and the opener with it.
    pmStart(
        list_, page(),
        [this] {
            opening_ = false;
            if (reload_) reload_();
        },
        [this](const QString& message) {
            opening_ = false;
            pmToast(list_, message, true);
        });
}
