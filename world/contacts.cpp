#include "world/contacts.h"

int ProcessCharacterContacts(World&) { return 0; }
int PickUpItems(World&, cPlayer&) { return 0; }
