/*
 * Keeps one list for the whole program, shared by the static methods; duplicate names stay, and
 * Find takes the earliest.
 */
#include "Game/NamedObjects.h"

#include <utility>

namespace {

std::vector<NamedObject>& List()
{
    // Built on first use, so even a global's constructor can add to it.
    static std::vector<NamedObject> sList;
    return sList;
}

}  // namespace

void NamedObjects::Add(const Z_String& name, uint32_t id)
{
    List().push_back(NamedObject{id, name});
}

void NamedObjects::Find(const Z_String& name, uint32_t& id)
{
    for (const NamedObject& o : List())
        if (o.name == name) {
            id = o.id;
            return;
        }
}

void NamedObjects::Clear()
{
    List().clear();
}

const std::vector<NamedObject>& NamedObjects::All()
{
    return List();
}

void NamedObjects::Replace(std::vector<NamedObject>&& objects)
{
    List() = std::move(objects);
}
