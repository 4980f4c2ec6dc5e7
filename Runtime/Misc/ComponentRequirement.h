#pragma once
// The component-requirement tables: for every class the classes that must be present on the same
// game object, the classes that may not be present there, and the classes of which a game
// object may hold more than one. Built on the first query from the module registry's
// requirement tables and the fixed conflict and multiple-allowed rules; rules that name a class
// this build does not register take no effect. Main thread.
#include <cstddef>
#include "Runtime/Utilities/dynamic_array.h"

struct ClassType;
struct ComponentRequirementList;

// The classes a component of the class needs (the class's own pairs and those of its bases),
// without duplicates, sorted by the address of the class records.
const dynamic_array<const ClassType*>& FindRequiredComponents(const ClassType& type);
// The classes that may not be on the same game object as a component of the class; the same order.
const dynamic_array<const ClassType*>& FindConflictingComponents(const ClassType& type);
// Whether a game object may hold more than one component of exactly this class.
bool AllowsMultipleComponents(const ClassType& type);
// Frees the tables; the next query builds them again. Also run by the static clean-up.
void CleanupComponentRequirements();

// "type excludes excludedType", by class name.
struct ComponentConflictRule
{
    const char* type;
    const char* excludedType;
};

// What the tables are built from: requirement tables in order, conflict rules and the names of
// the multiple-allowed classes.
struct ComponentRequirementSources
{
    const ComponentRequirementList* const* requirementTables = nullptr;
    size_t requirementTableCount = 0;
    const ComponentConflictRule* conflicts = nullptr;
    size_t conflictCount = 0;
    const char* const* multipleAllowed = nullptr;
    size_t multipleAllowedCount = 0;
};

// The sources the first query builds from: the module registry's tables in registration order
// and the engine's conflict and multiple-allowed rules.
ComponentRequirementSources GetDefaultComponentRequirementSources();
// Replaces the tables by ones built from sources (tests build from their own rules; a clean-up
// returns to the default sources).
void BuildComponentRequirements(const ComponentRequirementSources& sources);
