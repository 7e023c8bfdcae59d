#pragma once
// The Town tab: the learner's map of missions. Districts open one after another; each open
// district lists its places, and a place opens a sheet to choose the level, read the twist
// and the goals, and walk into the live conversation. The map reloads 80 ms after every
// change of the session and after each conversation opened here.

#include "app/base/json.h"
#include "app/ui/kit/keyed_rows.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class PmBar;
class PmText;
class QScrollArea;
class QTimer;
class QVBoxLayout;
namespace town {
class TownPage;
}  // namespace town

class TownScreen : public QWidget {
    Q_OBJECT
public:
    explicit TownScreen(QWidget* parent = nullptr);
    ~TownScreen() override;

    // ---- Readings of the town reply, pure.
    // A number without its fraction (text forms of numbers too); the fallback otherwise.
    static qint64 toInt(const Json& v, qint64 fallback = 0);
    // The maps among a list's items.
    static std::vector<Json> maps(const Json& v);
    // The header's district number: "open", 1 without one, kept within 1..4.
    static int district(const Json& town);
    static QString townName(const Json& town);
    // "District d of 4", then " · " and the name of district d when there is one.
    static QString headerLine(const Json& town);
    // The one line of a locked district (or an open one without places).
    static QString districtNote(const Json& district, const Json& town);
    // The level a place's sheet starts at, from how often it was done.
    static int startLevel(const Json& place);
    // "You have been here once", "… 5 times · best: 3 of 4 goals"; "" before the first visit.
    static QString visitedLine(const Json& place);
    // A place id or a level as text: whole numbers without a fraction.
    static QString idText(const Json& id);

    const std::optional<Json>& data() const { return data_; }
    const std::optional<QString>& error() const { return error_; }
    int generation() const { return generation_; }
    bool reloadPending() const;

    void reloadSoon();
    void retry();
    // Opens the place's sheet, and the conversation at the level chosen there.
    void choose(const Json& place);

    static constexpr int kReloadMs = 80;
    static const QString kLoadFailed;

signals:
    // A load ended (applied or failed).
    void loadEnded();

private:
    void load();
    QCoro::Task<void> walkIn(Json place);
    void render();
    QWidget* header();
    void renderHeader();
    void renderMap();
    void showBody(QWidget* body);
    QWidget* districtPanel(const Json& district, const Json& town);
    // Sets a district's lines on its panel, and an open one's places.
    void renderDistrict(QWidget* panel, const Json& district, const Json& town);
    QWidget* placeTile(const Json& place);
    // Gives an open district that stays its visited pill and its places, keyed by place id.
    void renderPlaces(QWidget* panel, const std::vector<Json>& places);

    // A district on the map as it was last shown: its panel is kept while its key (its id
    // and whether it is open) stays, and shows the district's new lines and places.
    struct Shown {
        Json district;
        QString note;
        QWidget* panel = nullptr;
    };

    std::optional<Json> data_;
    std::optional<QString> error_;
    int generation_ = 0;
    QTimer* reload_ = nullptr;
    town::TownPage* page_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    // Each shape of the body is built once, when first needed, and kept.
    QWidget* head_ = nullptr;
    PmText* title_ = nullptr;
    PmText* line_ = nullptr;
    PmBar* bar_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failed_ = nullptr;
    QString failedMessage_;
    QScrollArea* map_ = nullptr;
    QVBoxLayout* mapColumn_ = nullptr;
    QWidget* empty_ = nullptr;
    PmKeyedRows<QWidget> districts_;  // their rises, under the empty note
    std::vector<Shown> shown_;        // one per row of districts_
};
