#pragma once
// What the day's plan asks of the course and the town: the lesson it proposes next, a lesson
// by id, and the places the town lets the learner walk into.

#include "devserver/server.h"

#include <set>
#include <string>

// The course's next lesson for this learner (from the starting level until one is done);
// null when every lesson is done.
Json courseNext(DevServer& s, Account& a);
// A lesson of the course by id, with its level; null when there is none.
Json courseLesson(DevServer& s, const std::string& id);
// The ids of the places in the districts the town shows open to this learner.
std::set<std::string> townOpenPlaces(DevServer& s, const Account& a);
