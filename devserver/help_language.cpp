#include "devserver/help_language.h"

Json goalForLearner(const Json& goal, const Account& learner) {
    const Json& lang = learner.user.contains("lang") ? learner.user["lang"] : Json();
    if (!goal.is_object() || !goal.contains("en") || !lang.is_string() || lang.get<std::string>() == "en") return goal;
    return Json{{"en", goal["en"]}};
}
