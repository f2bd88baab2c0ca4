#pragma once

#include <utility>
#include <vector>

#include "config/RecieverList.h"

// One field of every receiver's slot, in number order, so that a test sees
// them all at once.
template <typename TField>
std::vector<TField> Column(const TRecieverList& list, TField TRecieverSlot::*field) {
  std::vector<TField> values;
  for (int n = 1; n <= list.Count(); ++n) values.push_back(list.Slot(n).*field);
  return values;
}

// Sets one field of the first values.size() receivers.
template <typename TField>
void SetColumn(TRecieverList& list, TField TRecieverSlot::*field,
               const std::vector<TField>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    list.Slot(static_cast<int>(i + 1)).*field = values[i];
  }
}

// The list as the editor leaves it when receiver 1 is deleted: every other
// receiver moves up one number with its slot.
inline TRecieverList WithoutFirst(TRecieverList list) {
  TRecieverList shorter;
  shorter.CreateRecievers(list.Count() - 1);
  for (int n = 1; n <= shorter.Count(); ++n) shorter.Slot(n) = std::move(list.Slot(n + 1));
  return shorter;
}
