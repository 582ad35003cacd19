// Reflection: fields read from JSON through their codecs, readable errors for values that do not
// fit, and operations called by name with each kind of argument.
#include <ostream>

#include <gtest/gtest.h>

#include "Probe.h"
#include "StubLoadContext.h"

namespace engine::test {
namespace {

// Reads JSON into component fields and calls component operations by name, both through the type
// information that each component's describe() builds. The fixture makes a few objects, registers
// two assets and gives the load context short ids for the objects; a read then looks up the field,
// parses the text and lets the field's codec store the value or throw FieldError. Tables of cases
// cover values that fit, values that do not and operations for the different argument kinds.
// Operations are looked up by name together with argument kind, then invoked with an Arg, and the
// component records what arrived.
class Clip : public Asset {
 public:
  using Asset::Asset;
};
// A second asset kind. Its "crate" exists by name but does not fit a Clip field, which is a
// different error from an unknown name.
class Mesh : public Asset {
 public:
  using Asset::Asset;
};

// The target type for component references. The fixture puts it on BarObject only, so "plain"
// serves as an object without one.
class Bar : public Component {
 public:
  static constexpr const char* kTypeName = "Bar";
  static void describe(TypeBuilder<Bar>& t) { t.field("fill", &Bar::fill); }
  float fill = 0.0f;
};

// Holds one member for each field type that the cases read. The strings in describe() are what the
// case tables refer to, so renaming one means changing its cases as well.
class Sample : public Component {
 public:
  static constexpr const char* kTypeName = "Sample";
  static void describe(TypeBuilder<Sample>& t) {
    t.field("isLoading", &Sample::isLoading)
        .field("count", &Sample::count)
        .field("small", &Sample::small)
        .field("unsignedCount", &Sample::unsignedCount)
        .field("speed", &Sample::speed)
        .field("distance", &Sample::distance)
        .field("label", &Sample::label)
        .field("offset", &Sample::offset)
        .field("position", &Sample::position)
        .field("tint", &Sample::tint)
        .field("facing", &Sample::facing)
        .field("joystick", &Sample::joystick)
        .field("LoadingBar", &Sample::LoadingBar)
        .field("clip", &Sample::clip)
        .field("levels", &Sample::levels)
        .field("targets", &Sample::targets);
  }
  bool isLoading = false;
  int count = 0;
  std::int8_t small = 0;
  unsigned unsignedCount = 0;
  float speed = 0.0f;
  double distance = 0.0;
  std::string label;
  Vec2 offset{0.0f};
  Vec3 position{0.0f};
  Color tint{0.0f};
  Quat facing{1, 0, 0, 0};
  Ref<SceneObject> joystick;
  Ref<Bar> LoadingBar;
  std::shared_ptr<Clip> clip;
  std::vector<int> levels;
  std::vector<Ref<SceneObject>> targets;
};

// Provides a new engine, Sample and load context for each test, so each read starts from the
// default member values.
class Reflection : public CoreTest {
 protected:
  Reflection() {
    // The ids given here differ from the object names: "bar" leads to the object named BarObject,
    // so a reference that resolves was found by its id.
    ctx.addObject("stick", stick);
    ctx.addObject("bar", barObject);
    ctx.addObject("plain", plain);
    barObject.addComponent<Bar>();
    engine.assets().add(std::make_shared<Clip>("door"));
    engine.assets().add(std::make_shared<Mesh>("crate"));
  }
  // A FieldError from the codec passes through to the caller. The ASSERT leaves only this helper
  // when the field is unknown; the calling test continues with a failure recorded.
  void read(const std::string& field, const std::string& json) {
    const FieldInfo* f = sample.type().field(field);
    ASSERT_NE(f, nullptr) << field;
    f->read(sample, Json::parse(json), ctx);
  }

  // These members are initialised in the order written, after the base class has made the engine
  // and before the constructor body that uses them.
  SceneObject& stick = engine.createObject("Stick");
  SceneObject& barObject = engine.createObject("BarObject");
  SceneObject& plain = engine.createObject("Plain");
  Sample& sample = engine.createObject("S").addComponent<Sample>();
  StubLoadContext ctx{engine};
};

// One row of the table of good reads. `holds` is a plain function pointer, so the lambdas given
// for it cannot capture anything and see only the Sample passed in.
struct ReadCase {
  const char* name;
  const char* field;
  const char* json;
  bool (*holds)(const Sample&);
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class FieldReads : public Reflection, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FieldReads, StoreTheValueInTheMember) {
  const ReadCase& c = GetParam();
  read(c.field, c.json);
  EXPECT_TRUE(c.holds(sample)) << c.field << " = " << c.json;
}

// Compares each channel with a tolerance, because a value such as 128/255 has no exact float form.
bool closeTo(const Vec4& a, const Vec4& b) {
  return glm::all(glm::lessThan(glm::abs(a - b), Vec4(1e-5f)));
}

// An object reference that is present and names this object.
bool names(const Ref<SceneObject>& ref, const char* name) {
  // get() gives null for an absent reference, so the check fails instead of following it.
  const SceneObject* o = ref.get();
  return o && o->name() == name;
}

// The integer rows sit at or near the limits of their types: -128 is the lowest std::int8_t, and
// 4000000000 is above the largest int but fits unsigned.
const ReadCase kReads[] = {
    {"Bool", "isLoading", "true", [](const Sample& s) { return s.isLoading; }},
    {"Int", "count", "-42", [](const Sample& s) { return s.count == -42; }},
    {"SmallIntAtItsLimit", "small", "-128", [](const Sample& s) { return s.small == -128; }},
    {"Unsigned", "unsignedCount", "4000000000",
     [](const Sample& s) { return s.unsignedCount == 4000000000u; }},
    {"FloatFromAnInteger", "speed", "3", [](const Sample& s) { return s.speed == 3.0f; }},
    {"Float", "speed", "2.5", [](const Sample& s) { return s.speed == 2.5f; }},
    {"Double", "distance", "0.1", [](const Sample& s) { return s.distance == 0.1; }},
    {"String", "label", "\"Level 3\"", [](const Sample& s) { return s.label == "Level 3"; }},
    {"Vec2", "offset", "[1, -2]", [](const Sample& s) { return s.offset == Vec2(1, -2); }},
    {"Vec3", "position", "[1, 2.5, -3]", [](const Sample& s) { return s.position == Vec3(1, 2.5f, -3); }},
    {"ColourRgba", "tint", "[0.1, 0.2, 0.3, 0.4]",
     [](const Sample& s) {
       return closeTo(s.tint, {0.1f, 0.2f, 0.3f, 0.4f});
     }},
    {"ColourRgbIsOpaque", "tint", "[1, 0, 0]", [](const Sample& s) { return s.tint == Color(1, 0, 0, 1); }},
    {"ColourHex", "tint", "\"#ff8000\"",
     [](const Sample& s) {
       // Each pair of hex digits is one channel over 255: ff gives 1, 80 gives 128/255 and 00
       // gives 0. With no fourth pair, alpha is 1.
       return closeTo(s.tint, {1.0f, 128.0f / 255, 0.0f, 1.0f});
     }},
    {"ColourHexWithAlpha", "tint", "\"#FF000080\"",
     [](const Sample& s) {
       // Upper-case digits are accepted, and the fourth pair is alpha: 80 gives 128/255, about
       // 0.5.
       return closeTo(s.tint, {1.0f, 0.0f, 0.0f, 128.0f / 255});
     }},
    {"RotationInEulerDegrees", "facing", "[0, 90, 0]",
     [](const Sample& s) { return glm::length(s.facing * Vec3(0, 0, 1) - Vec3(1, 0, 0)) < 1e-5f; }},
    {"ObjectById", "joystick", "\"stick\"", [](const Sample& s) { return names(s.joystick, "Stick"); }},
    {"ObjectByRefObject", "joystick", "{\"ref\": \"stick\"}",
     [](const Sample& s) { return names(s.joystick, "Stick"); }},
    {"NullObjectIsNone", "joystick", "null", [](const Sample& s) { return !s.joystick; }},
    {"ComponentByItsObjectsId", "LoadingBar", "\"bar\"",
     [](const Sample& s) {
       // The JSON names the object, not the component; the codec finds the Bar on it.
       const Bar* bar = s.LoadingBar.get();
       return bar && bar->object().name() == "BarObject";
     }},
    {"EmptyComponentIdIsNone", "LoadingBar", "\"\"", [](const Sample& s) { return !s.LoadingBar; }},
    {"AssetByName", "clip", "\"door\"", [](const Sample& s) { return s.clip && s.clip->name() == "door"; }},
    {"NullAssetIsNone", "clip", "null", [](const Sample& s) { return !s.clip; }},
    {"ArrayOfInts", "levels", "[3, 1, 2]",
     [](const Sample& s) {
       return s.levels == std::vector{3, 1, 2};
     }},
    {"ArrayOfObjects", "targets", "[\"stick\", \"plain\"]",
     [](const Sample& s) {
       // Each entry is resolved as an object id of its own, and the order of the JSON array is
       // kept.
       return s.targets.size() == 2 && names(s.targets[0], "Stick") && names(s.targets[1], "Plain");
     }},
};

// The last argument turns the case name into part of the test name, so names must be unique in the
// table and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(Codecs, FieldReads, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& p) {
                           return std::string(p.param.name);
                         });

// One row of the table of failing reads, compared with the error text in full.
struct ErrorCase {
  const char* name;
  const char* field;
  const char* json;
  const char* message;  // the whole text of the FieldError
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class FieldErrors : public Reflection, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FieldErrors, SayWhatWasExpectedAndWhatCame) {
  const ErrorCase& c = GetParam();
  try {
    read(c.field, c.json);
    // Reached only when the read returns without throwing. An exception of another type is not
    // caught below and makes GoogleTest fail the test.
    ADD_FAILURE() << "no error for " << c.field << " = " << c.json;
  } catch (const FieldError& e) {
    // Compares the whole text, so rewording a codec's error means updating the rows below.
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// Integer range errors state the limits of the member's own type: -129 fails for `small` with -128
// to 127, while 3000000000 fails for `count` with the limits of int. The offending value is shown
// as compact JSON, so "[1, 2]" appears as [1,2]. The long array in the last row is cut to 37
// characters plus three dots, 40 in all.
INSTANTIATE_TEST_SUITE_P(
    Codecs, FieldErrors,
    ::testing::Values(
        ErrorCase{"BoolFromANumber", "isLoading", "1", "expected bool, got 1"},
        ErrorCase{"IntFromAFraction", "count", "2.5", "expected int, got 2.5"},
        ErrorCase{"IntFromAString", "count", "\"3\"", "expected int, got \"3\""},
        ErrorCase{"IntTooLarge", "count", "3000000000",
                  "expected int from -2147483648 to 2147483647, got 3000000000"},
        ErrorCase{"SmallIntTooSmall", "small", "-129", "expected int from -128 to 127, got -129"},
        ErrorCase{"UnsignedFromANegative", "unsignedCount", "-1",
                  "expected int from 0 to 4294967295, got -1"},
        ErrorCase{"FloatFromAString", "speed", "\"fast\"", "expected float, got \"fast\""},
        ErrorCase{"StringFromANumber", "label", "3", "expected string, got 3"},
        ErrorCase{"Vec3TooShort", "position", "[1, 2]", "expected vec3 [x, y, z], got [1,2]"},
        ErrorCase{"Vec3WithAString", "position", "[1, \"a\", 3]", "expected vec3 [x, y, z], got [1,\"a\",3]"},
        ErrorCase{"ColourBadHexDigit", "tint", "\"#12345g\"", "expected colour \"#rrggbb\", got \"#12345g\""},
        ErrorCase{"ColourByName", "tint", "\"red\"",
                  "expected colour \"#rrggbb\" or [r, g, b, a], got \"red\""},
        ErrorCase{"RotationTooShort", "facing", "[0, 90]", "expected Euler degrees [x, y, z], got [0,90]"},
        ErrorCase{"UnknownObjectId", "joystick", "\"nope\"", "no object with id 'nope'"},
        ErrorCase{"ObjectFromANumber", "joystick", "5", "expected object id, got 5"},
        ErrorCase{"ComponentMissingOnTheObject", "LoadingBar", "\"plain\"",
                  "object 'plain' has no component of the field's type"},
        ErrorCase{"UnknownAsset", "clip", "\"missing\"", "no asset named 'missing'"},
        ErrorCase{"AssetOfAnotherKind", "clip", "\"crate\"", "asset 'crate' is of another kind"},
        ErrorCase{"ArrayEntryNamesItsIndex", "levels", "[1, \"x\"]", "entry 1: expected int, got \"x\""},
        ErrorCase{"ArrayFromAnObject", "levels", "{\"a\": 1}", "expected array, got {\"a\":1}"},
        ErrorCase{"LongValuesAreShortened", "label", "[1111111111, 2222222222, 3333333333, 4444444444]",
                  "expected string, got [1111111111,2222222222,3333333333,444..."}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

TEST_F(Reflection, AFailedReadLeavesAnArrayFieldAsItWas) {
  sample.levels = {7};
  // Entries 1 and 2 are good and the third fails. The member must still hold {7}, so the array
  // codec may not touch it until every entry has been read.
  EXPECT_THROW(read("levels", "[1, 2, \"x\"]"), FieldError);
  EXPECT_EQ(sample.levels, std::vector<int>{7});
}

TEST_F(Reflection, FieldsWriteBackWhatTheyRead) {
  read("position", "[1, 2.5, -3]");
  read("facing", "[10, 200, 0]");
  read("joystick", "\"stick\"");
  read("clip", "\"door\"");
  const TypeInfo& t = sample.type();
  EXPECT_EQ(t.field("position")->write(sample), Json::parse("[1, 2.5, -3]"));
  // The angles pass through a quaternion and back, hence the tolerance. A yaw of 200 must come
  // back as 200, not as the equal turn of -160.
  const Json facing = t.field("facing")->write(sample);
  EXPECT_NEAR(facing[0].get<double>(), 10.0, 1e-3);
  EXPECT_NEAR(facing[1].get<double>(), 200.0, 1e-3);
  EXPECT_EQ(t.field("joystick")->write(sample), Json("Stick")) << "object references are written as paths";
  // This field was not read above, so it still holds an empty reference, which is written as null.
  EXPECT_EQ(t.field("LoadingBar")->write(sample), Json(nullptr));
  EXPECT_EQ(t.field("clip")->write(sample), Json("door"));
  EXPECT_EQ(t.field("count")->typeName, "int");
  // The name of an array type is built from the name of its element type.
  EXPECT_EQ(t.field("levels")->typeName, "array of int");
  EXPECT_EQ(t.field("nope"), nullptr);
}

TEST_F(Reflection, TypesAreFoundByNameAndByCppType) {
  // Nothing here registers Sample by hand: the fixture's use of it as a component has already made
  // it known to the engine.
  const TypeInfo* byName = engine.types().find("Sample");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName, engine.types().find(typeid(Sample)));
  EXPECT_EQ(&sample.type(), byName);
  EXPECT_EQ(engine.types().find("Nope"), nullptr);
  ASSERT_TRUE(byName->create);
  // Adds a component from its TypeInfo alone. The static type is only Component, so the cast below
  // confirms that a Sample was made.
  Component& made = plain.addComponent(*byName);
  EXPECT_NE(dynamic_cast<Sample*>(&made), nullptr);
  EXPECT_EQ(plain.getComponent(*byName), &made);
}

// Another C++ type that claims the name "Sample".
class SampleImpostor : public Component {
 public:
  static constexpr const char* kTypeName = "Sample";
  static void describe(TypeBuilder<SampleImpostor>&) {}
};

TEST_F(Reflection, TwoTypesCannotShareAName) {
  // Sample is registered by the fixture, so this second claim to the name throws. The next line
  // checks that the name still leads to the first type.
  EXPECT_THROW(engine.types().add<SampleImpostor>(), std::invalid_argument);
  EXPECT_EQ(engine.types().find("Sample")->type, std::type_index(typeid(Sample)));
}

// --- operations --------------------------------------------------------------------------------

class Ops : public Component {
 public:
  static constexpr const char* kTypeName = "Ops";
  // Play is registered once for each overload. The casts are needed because &Ops::Play alone does
  // not say which of the three is meant.
  static void describe(TypeBuilder<Ops>& t) {
    t.op("Reset", &Ops::Reset)
        .op("SetFlag", &Ops::SetFlag)
        .op("SetCount", &Ops::SetCount)
        .op("SetSpeed", &Ops::SetSpeed)
        .op("Say", &Ops::Say)
        .op("SayView", &Ops::SayView)
        .op("Follow", &Ops::Follow)
        .op("Track", &Ops::Track)
        .op("Link", &Ops::Link)
        .op("Sound", &Ops::Sound)
        .op("Fade", &Ops::Fade)
        .op("Play", static_cast<void (Ops::*)()>(&Ops::Play))
        .op("Play", static_cast<void (Ops::*)(int)>(&Ops::Play))
        .op("Play", static_cast<void (Ops::*)(const std::string&)>(&Ops::Play));
  }
  // Each operation appends its name and the argument it received, so a test can compare calls as
  // text.
  std::vector<std::string> calls;

  void Reset() { calls.push_back("Reset()"); }
  void SetFlag(bool on) { calls.push_back(std::string("SetFlag(") + (on ? "true" : "false") + ")"); }
  void SetCount(int n) { calls.push_back("SetCount(" + std::to_string(n) + ")"); }
  // Json prints 2.5 as "2.5", where std::to_string would give "2.500000".
  void SetSpeed(float v) { calls.push_back("SetSpeed(" + Json(v).dump() + ")"); }
  void Say(const std::string& s) { calls.push_back("Say(" + s + ")"); }
  void SayView(std::string_view s) { calls.push_back("SayView(" + std::string(s) + ")"); }
  void Follow(SceneObject* o) { calls.push_back("Follow(" + (o ? o->name() : "null") + ")"); }
  void Track(Ref<SceneObject> o) { calls.push_back("Track(" + (o ? o->name() : "null") + ")"); }
  // The caller passes an object; what arrives here is the Bar on that object, or null if it has
  // none.
  void Link(Bar* b) { calls.push_back("Link(" + (b ? b->object().name() + ".Bar" : "null") + ")"); }
  void Sound(std::shared_ptr<Clip> c) { calls.push_back("Sound(" + (c ? c->name() : "null") + ")"); }
  // A coroutine: the first line is recorded as soon as it is started, the last only after the wait
  // has passed in engine time.
  Routine Fade(float seconds) {
    calls.push_back("Fade started");
    co_await WaitSeconds{seconds};
    calls.push_back("Fade done");
  }
  void Play() { calls.push_back("Play()"); }
  void Play(int n) { calls.push_back("Play(int " + std::to_string(n) + ")"); }
  void Play(const std::string& s) { calls.push_back("Play(string " + s + ")"); }
};

// One call by name. `kind` selects both the overload to look up and the sample argument to pass.
struct OpCase {
  const char* op;
  ArgKind kind;
  const char* expected;
};

// Shows the operation's name in GoogleTest output instead of raw bytes.
void PrintTo(const OpCase& c, std::ostream* os) {
  *os << c.op;
}

class Operations : public Reflection, public ::testing::WithParamInterface<OpCase> {
 protected:
  Ops& ops = engine.createObject("O").addComponent<Ops>();
  // One sample argument of each kind.
  Arg argOf(ArgKind kind) {
    // The expected texts in the table come from these values: Int passes 7, so SetCount records
    // "SetCount(7)". Object passes BarObject because Link needs an object that carries a Bar.
    switch (kind) {
      case ArgKind::None: return {};
      case ArgKind::Bool: return true;
      case ArgKind::Int: return 7;
      case ArgKind::Float: return 2.5f;
      case ArgKind::String: return std::string("hi");
      case ArgKind::Object: return Ref<SceneObject>(&barObject);
      case ArgKind::Asset: return engine.assets().find("door");
    }
    // Reached only for a value outside the listed kinds; without it such a value would run off the
    // end of the function.
    return {};
  }
};

TEST_P(Operations, AreCalledByNameWithTheirArgument) {
  const OpCase& c = GetParam();
  // Name and kind are looked up together, so "Play" with Int and "Play" with String give different
  // operations.
  const OperationInfo* op = ops.type().operation(c.op, c.kind);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->arg, c.kind);
  op->invoke(ops, argOf(c.kind));
  EXPECT_EQ(ops.calls, std::vector<std::string>{c.expected});
}

INSTANTIATE_TEST_SUITE_P(EachArgumentKind, Operations,
                         ::testing::Values(OpCase{"Reset", ArgKind::None, "Reset()"},
                                           OpCase{"SetFlag", ArgKind::Bool, "SetFlag(true)"},
                                           OpCase{"SetCount", ArgKind::Int, "SetCount(7)"},
                                           OpCase{"SetSpeed", ArgKind::Float, "SetSpeed(2.5)"},
                                           OpCase{"Say", ArgKind::String, "Say(hi)"},
                                           OpCase{"SayView", ArgKind::String, "SayView(hi)"},
                                           OpCase{"Follow", ArgKind::Object, "Follow(BarObject)"},
                                           OpCase{"Track", ArgKind::Object, "Track(BarObject)"},
                                           OpCase{"Link", ArgKind::Object, "Link(BarObject.Bar)"},
                                           OpCase{"Sound", ArgKind::Asset, "Sound(door)"},
                                           OpCase{"Play", ArgKind::None, "Play()"},
                                           OpCase{"Play", ArgKind::Int, "Play(int 7)"},
                                           OpCase{"Play", ArgKind::String, "Play(string hi)"}),
                         [](const ::testing::TestParamInfo<OpCase>& p) {
                           // Play appears three times in the table, so the kind is added to keep
                           // the test names unique.
                           return std::string(p.param.op) + "With" + std::string(toString(p.param.kind));
                         });

TEST_F(Reflection, OverloadsAreChosenByArgumentKindAndAMissingKindFindsNothing) {
  Ops& ops = engine.createObject("O").addComponent<Ops>();
  const TypeInfo& t = ops.type();
  EXPECT_EQ(t.overloads("Play").size(), 3u);
  // The kind must match exactly: a Float does not fall back to the overload that takes an int.
  EXPECT_EQ(t.operation("Play", ArgKind::Float), nullptr);
  EXPECT_EQ(t.operation("Reset", ArgKind::Int), nullptr);
  EXPECT_EQ(t.operation("Nope", ArgKind::None), nullptr);
  EXPECT_TRUE(t.overloads("Nope").empty());
}

TEST_F(Reflection, ComponentAndObjectArgumentsArriveAsNullWhenAbsent) {
  Ops& ops = engine.createObject("O").addComponent<Ops>();
  // Plain has no Bar, so Link gets null. An operation is still called in such a case, whereas
  // reading a field from "plain" throws FieldError.
  ops.type().operation("Link", ArgKind::Object)->invoke(ops, Ref<SceneObject>(&plain));
  ops.type().operation("Follow", ArgKind::Object)->invoke(ops, Ref<SceneObject>());
  // "crate" is a Mesh, so the Clip parameter arrives as null.
  ops.type().operation("Sound", ArgKind::Asset)->invoke(ops, engine.assets().find("crate"));
  EXPECT_EQ(ops.calls, (std::vector<std::string>{"Link(null)", "Follow(null)", "Sound(null)"}));
}

TEST_F(Reflection, ARoutineOperationIsStartedOnItsComponent) {
  Ops& ops = engine.createObject("O").addComponent<Ops>();
  const OperationInfo* fade = ops.type().operation("Fade", ArgKind::Float);
  ASSERT_NE(fade, nullptr);
  EXPECT_TRUE(fade->isRoutine);
  EXPECT_FALSE(ops.type().operation("Reset", ArgKind::None)->isRoutine);
  // Invoking starts the routine at once: "Fade started" is recorded before any frame has run.
  fade->invoke(ops, 0.5f);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"Fade started"});
  // 30 frames of 1/60 s make up the 0.5 s that the routine waits for.
  frames(30);
  EXPECT_EQ(ops.calls, (std::vector<std::string>{"Fade started", "Fade done"}));
}

}  // namespace
}  // namespace engine::test
