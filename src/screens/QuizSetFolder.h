#pragma once

#include <string>
#include <vector>

#include "mapdata/LearningSet.h"
#include "platform/ResourcePath.h"

// One quiz set as the menu lists it: its name (the file name without ".json") and its content.
struct NamedQuizSet {
    std::string name;
    LearningSet set;
};

// Every readable quiz set of "maps/learning_sets", in the folder listing's order. A missing folder
// gives none, and a file that is no readable quiz set is left out; both are said on stderr.
std::vector<NamedQuizSet> read_quiz_set_folder(const ResourceRoot& root);
