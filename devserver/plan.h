#pragma once
// What the day's plan asks of the course: the lesson it proposes next and a lesson by id.

#include "devserver/server.h"

// The course's next lesson for this learner (from the starting level until one is done);
// null when every lesson is done.
Json courseNext(DevServer& s, Account& a);
// A lesson of the course by id, with its level; null when there is none.
Json courseLesson(DevServer& s, const std::string& id);
