#include "app/screens/frame/placeholders.h"

#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString kGameNotOpen = QStringLiteral("This game is not open yet. Please come back soon.");

// A round "Back" button: leaves the page when the stack lets it.
class BackButton : public Pressable {
public:
    explicit BackButton(QWidget* parent) : Pressable(parent) {
        setObjectName(QStringLiteral("backButton"));
        setAccessibleName(QStringLiteral("Back"));
        setFixedSize(40, 40);
        setOnTap([this] {
            if (auto* nav = Navigator::of(this)) nav->maybePop();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::white);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QPen pen(Pm::ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        p.drawLine(c + QPointF(4, -7), c + QPointF(-3, 0));
        p.drawLine(c + QPointF(-3, 0), c + QPointF(4, 7));
    }
};

QWidget* column(QWidget* page, const QString& title, const QString& note, bool back) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 18, 16, 16);
    layout->setSpacing(12);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(12);
    if (back) bar->addWidget(new BackButton(page));
    auto* heading = new PmText(title, Pm::display(22), page);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setMaxLines(1);
    bar->addWidget(heading, 1, Qt::AlignVCenter);
    layout->addLayout(bar);
    layout->addStretch(1);
    if (!note.isEmpty()) {
        auto* leaf = new PmText(QStringLiteral("🍂"), Pm::text(40), page);
        leaf->setAlignment(Qt::AlignHCenter);
        layout->addWidget(leaf);
        auto* text = new PmText(note, Pm::text(15, {.color = Pm::muted}), page);
        text->setObjectName(QStringLiteral("pageNote"));
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text);
    }
    layout->addStretch(2);
    return page;
}

}  // namespace

PlaceholderPage::PlaceholderPage(const QString& title, const QString& note, QWidget* parent)
    : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("placeholderPage"));
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PhoneFrame(column(new QWidget, title, note, true)));
}

PlaceholderTab::PlaceholderTab(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("placeholderTab"));
    setAccessibleName(title);
    column(this, title, {}, false);
}

QWidget* gameScreen(const QString& id) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("taxi"), QStringLiteral("Taxi")},
        {QStringLiteral("detective"), QStringLiteral("Detective")},
        {QStringLiteral("sniper"), QStringLiteral("Sound sniper")},
        {QStringLiteral("runner"), QStringLiteral("Runner")},
        {QStringLiteral("debate"), QStringLiteral("Debate")},
        {QStringLiteral("newsroom"), QStringLiteral("Newsroom")},
        {QStringLiteral("gender"), QStringLiteral("Gender")},
        {QStringLiteral("reading"), QStringLiteral("Reading")},
        {QStringLiteral("listening"), QStringLiteral("Listening")},
        {QStringLiteral("builder"), QStringLiteral("Sentence builder")},
        {QStringLiteral("dictation"), QStringLiteral("Dictation")},
    };
    auto* page = titles.contains(id) ? new PlaceholderPage(titles.value(id))
                                     : new PlaceholderPage(QStringLiteral("Games"), kGameNotOpen);
    page->setProperty("gameId", id);
    return page;
}
