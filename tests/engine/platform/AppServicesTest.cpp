// App services: the quit request, which addresses may open and how the browser is started,
// and keeping the screen awake when the screen is told never to sleep.
#include "engine/platform/AppServices.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

// The launcher is replaced by one that records the argument vector and reports success, so these
// tests see what would be started without opening a browser. The service belongs to the engine,
// and app is only a pointer to it.
class AppServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    app = &e.emplaceService<AppServices>(e.log());
    app->setLauncher([this](const std::vector<std::string>& argv, std::string&) {
      launched.push_back(argv);
      return true;
    });
  }
  Engine e;
  AppServices* app = nullptr;
  std::vector<std::vector<std::string>> launched;
};

TEST_F(AppServicesTest, QuitIsARequestTheLoopReads) {
  EXPECT_FALSE(app->quitRequested());
  app->quit();
  // Asking twice is harmless: the request is a state that is read later, and the call itself
  // returns to the test.
  app->quit();
  EXPECT_TRUE(app->quitRequested());
  EXPECT_EQ(AppServices::find(e), app);
}

TEST_F(AppServicesTest, OpensABuildPageThroughXdgOpenWithAnArgumentVector) {
  // The address holds "&" and "$(x)", which a shell would act on. It must arrive as one unchanged
  // argument, so no shell may come between the service and the program.
  ASSERT_TRUE(app->addPage("privacyPolicyUrl", "https://example.com/privacy?a=1&b=$(x)"));
  EXPECT_TRUE(app->openPage("privacyPolicyUrl"));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.com/privacy?a=1&b=$(x)"}));
}

struct RefusedCase {
  const char* url;
  const char* reason;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from AppServicesTest.
class RefusedAddresses : public AppServicesTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedAddresses, AreLoggedAndNeverLaunched) {
  // With this page registered, the last case shares its scheme and host and differs only in the
  // path, which shows that the whole address has to match.
  app->addPage("storePageUrl", "https://example.com/store");
  EXPECT_FALSE(app->openUrl(GetParam().url));
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(e.log().contains(GetParam().reason)) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, RefusedAddresses,
    ::testing::Values(RefusedCase{"http://example.com/store", "only https addresses open"},
                      RefusedCase{"file:///etc/passwd", "only https addresses open"},
                      RefusedCase{"https://", "only https addresses open"},
                      RefusedCase{"https://example.com/store two", "only https addresses open"},
                      RefusedCase{"https://example.com/other", "not one of the build's pages"}));

TEST_F(AppServicesTest, APageThatIsNotHttpsIsNotTakenAndAnUnknownPageOpensNothing) {
  EXPECT_FALSE(app->addPage("developerPageUrl", "http://example.com/dev"));
  EXPECT_EQ(app->page("developerPageUrl"), nullptr);
  EXPECT_FALSE(app->openPage("developerPageUrl"));
  EXPECT_TRUE(e.log().contains("no page \"developerPageUrl\""));
  EXPECT_TRUE(launched.empty());
}

TEST_F(AppServicesTest, WithLaunchingOffAnAcceptedPageIsOnlyLogged) {
  app->addPage("storePageUrl", "https://example.com/store");
  app->setLaunching(false);
  // The result is still true: it says the page was accepted, not that a browser started.
  EXPECT_TRUE(app->openPage("storePageUrl"));
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(e.log().contains("would open https://example.com/store"));
}

// The launch function is static and starts real processes, so no engine or recording launcher is
// involved. A program that cannot be found must be reported to the caller with its name and the
// system's reason, and an empty argument vector is refused.
TEST(AppServicesLaunch, StartsAProgramAndReportsOneThatCannotStart) {
  std::string error;
  EXPECT_TRUE(AppServices::launchDetached({"true"}, error)) << error;
  EXPECT_FALSE(AppServices::launchDetached({"sightline-no-such-program"}, error));
  EXPECT_NE(error.find("sightline-no-such-program: No such file"), std::string::npos) << error;
  EXPECT_FALSE(AppServices::launchDetached({}, error));
}

TEST_F(AppServicesTest, TheScreenIsKeptAwakeWhileItIsToldNeverToSleep) {
  // Added after the app service, so the service cannot have found the screen when it was
  // constructed. Each change of the timeout is given a step before the result is checked.
  auto& screen = e.emplaceService<Screen>();
  e.step(1.0 / 60);
  EXPECT_FALSE(app->screenKeptAwake());
  screen.setSleepTimeout(Screen::kNeverSleep);
  e.step(1.0 / 60);
  EXPECT_TRUE(app->screenKeptAwake());
  screen.setSleepTimeout(Screen::kSystemSetting);
  e.step(1.0 / 60);
  EXPECT_FALSE(app->screenKeptAwake());
}

}  // namespace
}  // namespace engine
