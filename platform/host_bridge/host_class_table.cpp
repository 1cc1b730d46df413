/*
 * Imitates the host's Java side in memory: classes are defined by name with fields and handlers,
 * and requests are answered from them with Java-style exception texts. Define returns a builder
 * that fills in a class, and Handle later looks up the class, member and argument count and runs
 * the matching handler. Objects live in a separate table under numeric ids, and a request carries
 * only a reference. Handlers receive the table itself, so they can create objects or change
 * classes while a request is being served.
 */
#include "platform/host_bridge/host_class_table.h"

#include <algorithm>

namespace Terrace {

// One handler with the number of arguments it takes; kAnyArity accepts any number.
template <class Handler>
struct Overload {
  int arity = HostClassTable::kAnyArity;
  Handler handler;
};

struct HostClassDefinition {
  std::map<std::string, HostValue, std::less<>> staticFields;
  std::map<std::string, std::vector<Overload<HostClassTable::StaticHandler>>, std::less<>> staticMethods;
  std::map<std::string, std::vector<Overload<HostClassTable::InstanceHandler>>, std::less<>> methods;
  std::vector<Overload<HostClassTable::ConstructorHandler>> constructors;
};

namespace {

// The first match in order of registration wins. An any-arity handler registered before one for
// two arguments therefore also takes the two-argument calls, so specific overloads must be
// registered first.
template <class Handler>
const Handler* Pick(const std::vector<Overload<Handler>>& overloads, size_t arity) {
  for (const auto& o : overloads)
    if (o.arity == HostClassTable::kAnyArity || static_cast<size_t>(o.arity) == arity) return &o.handler;
  return nullptr;
}

std::string Arguments(size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

}  // namespace

HostClassTable::HostClassTable() = default;
HostClassTable::~HostClassTable() = default;

HostClassTable::ClassBuilder& HostClassTable::ClassBuilder::StaticField(std::string name, HostValue value) {
  // Setting a field again replaces its value, whereas adding a method under a used name adds
  // another overload.
  definition_->staticFields[std::move(name)] = std::move(value);
  return *this;
}

HostClassTable::ClassBuilder& HostClassTable::ClassBuilder::StaticMethod(std::string name, int arity,
                                                                          StaticHandler handler) {
  definition_->staticMethods[std::move(name)].push_back({arity, std::move(handler)});
  return *this;
}

HostClassTable::ClassBuilder& HostClassTable::ClassBuilder::Method(std::string name, int arity,
                                                                    InstanceHandler handler) {
  definition_->methods[std::move(name)].push_back({arity, std::move(handler)});
  return *this;
}

HostClassTable::ClassBuilder& HostClassTable::ClassBuilder::Constructor(int arity, ConstructorHandler handler) {
  definition_->constructors.push_back({arity, std::move(handler)});
  return *this;
}

// Defining a name again discards its earlier fields, methods and constructors. The builder holds a
// plain pointer to the definition, so it must not be used after the class is defined again or
// removed. Existing objects stay in the object table and use whatever definition their class name
// has at the time of a call.
HostClassTable::ClassBuilder HostClassTable::Define(std::string className) {
  auto& slot = classes_[std::move(className)];
  slot = std::make_unique<HostClassDefinition>();
  ClassBuilder builder;
  builder.definition_ = slot.get();
  return builder;
}

void HostClassTable::Remove(std::string_view className) {
  if (auto it = classes_.find(className); it != classes_.end()) classes_.erase(it);
}

bool HostClassTable::Has(std::string_view className) const { return classes_.find(className) != classes_.end(); }

std::vector<std::string> HostClassTable::ClassNames() const {
  std::vector<std::string> names;
  for (const auto& [name, definition] : classes_) names.push_back(name);
  return names;
}

// Registers an object without running a constructor. Ids only count up, so the id of an erased
// object is not given out again.
HostObjectRef HostClassTable::NewObject(std::string className, std::string label) {
  HostObject object;
  object.id = nextId_++;
  object.className = std::move(className);
  object.label = std::move(label);
  // The reference must be taken before the object is moved into the table, as the move may leave
  // its strings empty.
  HostObjectRef ref = object.Ref();
  objects_.emplace(object.id, std::move(object));
  return ref;
}

HostObject* HostClassTable::FindObject(int64_t id) {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : &it->second;
}

const HostObject* HostClassTable::FindObject(int64_t id) const {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : &it->second;
}

// Instance calls are resolved first and separately, because they start from an object id; the
// other kinds start from a class name.
Result<HostValue> HostClassTable::Handle(const HostRequest& request) {
  if (request.kind == HostCallKind::Call) {
    if (request.object.IsNull())
      return Error{"java.lang.NullPointerException: Attempt to invoke method '" + request.member +
                   "' on a null object reference"};
    HostObject* self = FindObject(request.object.id);
    if (!self) return Error{"java.lang.IllegalStateException: no object #" + std::to_string(request.object.id) + " in the host"};
    // The class comes from the stored object, not from the request's className. If that class has
    // been removed, no handler is found and the call fails as a missing method.
    auto cls = classes_.find(self->className);
    const InstanceHandler* handler = nullptr;
    if (cls != classes_.end()) {
      if (auto m = cls->second->methods.find(request.member); m != cls->second->methods.end())
        handler = Pick(m->second, request.args.size());
    }
    if (!handler)
      return Error{"java.lang.NoSuchMethodError: no method " + request.member + "(" + Arguments(request.args.size()) +
                   ") in " + self->className};
    // Copy the handler: it may redefine classes while it runs.
    InstanceHandler run = *handler;
    return run(*this, *self, request.args);
  }

  auto cls = classes_.find(request.className);
  if (cls == classes_.end()) return Error{"java.lang.ClassNotFoundException: " + request.className};
  // Valid only until a handler runs, since the handler may redefine or remove this class; nothing
  // below reads it after that.
  HostClassDefinition& definition = *cls->second;

  switch (request.kind) {
    case HostCallKind::GetStatic: {
      auto field = definition.staticFields.find(request.member);
      if (field == definition.staticFields.end())
        return Error{"java.lang.NoSuchFieldError: no static field " + request.member + " in " + request.className};
      return field->second;
    }
    case HostCallKind::CallStatic: {
      const StaticHandler* handler = nullptr;
      if (auto m = definition.staticMethods.find(request.member); m != definition.staticMethods.end())
        handler = Pick(m->second, request.args.size());
      if (!handler)
        return Error{"java.lang.NoSuchMethodError: no static method " + request.member + "(" +
                     Arguments(request.args.size()) + ") in " + request.className};
      // Copied for the same reason as the instance handler: redefining the class would destroy the
      // stored function during its own call.
      StaticHandler run = *handler;
      return run(*this, request.args);
    }
    case HostCallKind::Construct: {
      ConstructorHandler run;
      // A class with no constructors gets an implicit one without arguments, as in Java, and run
      // stays empty. Once a constructor is defined, even a call without arguments needs a matching
      // one.
      if (definition.constructors.empty()) {
        if (!request.args.empty())
          return Error{"java.lang.NoSuchMethodError: no constructor(" + Arguments(request.args.size()) + ") in " +
                       request.className};
      } else {
        const ConstructorHandler* handler = Pick(definition.constructors, request.args.size());
        if (!handler)
          return Error{"java.lang.NoSuchMethodError: no constructor(" + Arguments(request.args.size()) + ") in " +
                       request.className};
        run = *handler;
      }
      // The object enters the table before its constructor runs, so the handler can already look
      // it up or pass on its reference.
      HostObjectRef ref = NewObject(request.className);
      if (run) {
        Status made = run(*this, *FindObject(ref.id), request.args);
        if (!made) {
          // A failed constructor must not leave a half-built object behind. References the handler
          // has stored then point to an id that is no longer found.
          objects_.erase(ref.id);
          return Error{made.ErrorText()};
        }
      }
      return HostValue(ref);
    }
    // Instance calls have already returned above; the case only completes the switch.
    case HostCallKind::Call: break;
  }
  return Error{"java.lang.IllegalArgumentException: unknown call"};
}

// A missing argument and one that is not a string both give an empty string, so a handler that
// must tell them apart has to check args itself.
std::string HostStringArg(const HostArgs& args, size_t index) {
  if (index >= args.size()) return "";
  const std::string* s = args[index].AsString();
  return s ? *s : "";
}

// Gives readable text for an argument: strings come without quotes, and objects by label, or by
// class name if the label is empty. An id no longer in the table falls back to the described form,
// such as <com.x.Y#3>.
std::string HostArgText(const HostClassTable& table, const HostValue& value) {
  if (const std::string* s = value.AsString()) return *s;
  if (const HostObjectRef* ref = value.AsObject(); ref && !ref->IsNull()) {
    const HostObject* object = table.FindObject(ref->id);
    if (object && !object->label.empty()) return object->label;
    return object ? object->className : DescribeHostValue(value);
  }
  return DescribeHostValue(value);
}

}  // namespace Terrace
