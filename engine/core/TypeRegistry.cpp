// Type lookup by name and by C++ type; operation overload choice by argument kind.
#include "engine/core/TypeRegistry.h"

#include <stdexcept>

namespace engine {

std::string_view toString(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "none";
    case ArgKind::Bool: return "bool";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
    case ArgKind::Object: return "object";
    case ArgKind::Asset: return "asset";
  }
  // Reached only by a value outside the enum. With no default case, the compiler can warn when a
  // new kind lacks a name.
  return "?";
}

ArgKind kindOf(const Arg& arg) {
  // The indexes follow the order of the alternatives in Arg, so reordering that variant means
  // changing these cases too.
  switch (arg.index()) {
    case 0: return ArgKind::None;
    case 1: return ArgKind::Bool;
    case 2: return ArgKind::Int;
    case 3: return ArgKind::Float;
    case 4: return ArgKind::String;
    case 5: return ArgKind::Object;
    default: return ArgKind::Asset;
  }
}

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

// The kind must match exactly, with no conversion: an Int argument does not find a Float overload.
// The first match in registration order wins.
const OperationInfo* TypeInfo::operation(std::string_view opName, ArgKind arg) const {
  for (const auto& o : operations)
    if (o.name == opName && o.arg == arg) return &o;
  return nullptr;
}

std::vector<const OperationInfo*> TypeInfo::overloads(std::string_view opName) const {
  // The pointers refer into `operations` and are valid only until that vector changes.
  std::vector<const OperationInfo*> result;
  for (const auto& o : operations)
    if (o.name == opName) result.push_back(&o);
  return result;
}

const TypeInfo& TypeRegistry::add(std::unique_ptr<TypeInfo> info) {
  // Scene files name types; two C++ types under one name would make a file mean either.
  if (byName_.count(info->name))
    throw std::invalid_argument("two component types are named '" + info->name + "'");
  // The maps hold raw pointers to the heap object, which stays put when `info` is moved and when
  // types_ grows. The name check comes before any insertion, so a throw leaves the registry
  // unchanged.
  TypeInfo& ref = *info;
  byName_[ref.name] = &ref;
  byType_[ref.type] = &ref;
  types_.push_back(std::move(info));
  return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  // Matches the exact C++ type; a base class does not find a type derived from it.
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> result;
  // The map is ordered by key, so the names come out sorted, not in registration order.
  for (const auto& [name, info] : byName_) result.push_back(name);
  return result;
}

}  // namespace engine
