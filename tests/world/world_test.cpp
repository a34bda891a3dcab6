// The world as a whole: its tear-down, whatever state the links between
// its objects are in.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "world/chara.h"
#include "world/player.h"
#include "world/shot.h"
#include "world/world.h"

namespace {

// The objects a link can join: the hero, two stage characters (a first
// and a second in the list) and a shot.
struct Linked {
  cPlayer& hero;
  cChara& first;
  cChara& second;
  cShot& shot;
};

// The program makes every link together with its back reference; a link
// set from one side alone must not make the tear-down follow it into an
// object already destroyed (the address sanitizer reports such a write).
TEST(WorldTearDown, OneSidedLinksAreNeverFollowed) {
  struct Case {
    const char* name;
    std::function<void(Linked&)> link;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"the hero targets a character", [](Linked& o) { o.hero.m_Targets[1] = &o.first; }},
      {"a character targets the hero", [](Linked& o) { o.first.m_Targets[2] = &o.hero; }},
      {"a character targets the one before it", [](Linked& o) { o.second.m_Targets[3] = &o.first; }},
      {"the hero's parent is a character", [](Linked& o) { o.hero.m_pParent = &o.second; }},
      {"a character's parent is the one before it", [](Linked& o) { o.second.m_pParent = &o.first; }},
      {"the hero keeps a character's back reference",
       [](Linked& o) { o.hero.m_BackRefs.push_back({&o.first, 1}); }},
      {"a character keeps the back reference of the one after it",
       [](Linked& o) { o.first.m_BackRefs.push_back({&o.second, cCharaBase::kParentSlot}); }},
      {"a shot follows a character", [](Linked& o) { o.shot.pTarget = &o.first; }},
      {"a shot is owned by the hero", [](Linked& o) { o.shot.pOwner = &o.hero; }},
      {"a character keeps a shot's reference", [](Linked& o) { o.second.m_ShotRefs.push_back({&o.shot, 0}); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = std::make_unique<World>();
    WorldScope scope(*world);
    Linked objects{world->Players.emplace_back(), world->CharaList.emplace_back(), world->CharaList.emplace_back(),
                   world->m_Shots.emplace_back()};
    objects.first.nKey = 1;
    objects.second.nKey = 2;
    c.link(objects);
    world.reset();
    EXPECT_FALSE(HasWorld()) << "the world was current until it went";
  }
}

}  // namespace
