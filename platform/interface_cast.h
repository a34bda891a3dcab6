// The platform's own object behind one of its interfaces.
#pragma once

#include <type_traits>
#include <typeinfo>

// The object as Own, or null when it is not one: each interface the stand-in
// hands out has one implementation, final, so the object's type alone tells,
// without the search of a dynamic_cast (the draws hand their target, texture
// and buffers over every time).
template <class Own, class Interface>
Own* OwnObject(Interface* object) {
  static_assert(std::is_final_v<Own> && std::is_base_of_v<Interface, Own>);
  return object && typeid(*object) == typeid(Own) ? static_cast<Own*>(object) : nullptr;
}
