// The tab host: pages made, laid out, switched and deleted.

#include <memory>

#include "tests/ui/ui_test.h"
#include "ui/tab_control.h"

namespace Tamber_UI {
namespace {

using TestSupport::ProbeDialog;
using TestSupport::UiTest;
namespace R = Tamber_Resources;

// These template ids are used only in this file. 4242, used below, is never registered.
constexpr int kHostTemplate = 9100;
constexpr int kPageTemplate = 9101;
constexpr int kTabId = 500;

// The host template holds one tab control with id kTabId. The page is a child template with one
// sunken, centred static (1101) and no kVisible, so pages start hidden.
void RegisterTemplates() {
  R::DialogTemplate host;
  host.id = kHostTemplate;
  host.cx = 300;
  host.cy = 240;
  host.controls = {{kTabId, R::ControlKind::Tab, "", 5, 5, 290, 230}};
  R::RegisterDialogTemplate(host);
  R::DialogTemplate page;
  page.id = kPageTemplate;
  page.cx = 265;
  page.cy = 200;
  page.style = R::kChild;
  page.controls = {{1101, R::ControlKind::Static, "", 54, 11, 138, 10, R::kSunken | R::kCentred}};
  R::RegisterDialogTemplate(page);
}

// A page that logs its activations and its deletion.
class LoggingPage : public Dialog {
 public:
  // The page logs each activation it receives and, in its destructor, its own deletion. It writes
  // to the fixture's log by reference, so that log must outlive the page.
  LoggingPage(int number, std::vector<std::string>& log) : Dialog(kPageTemplate), number_(number), log_(log) {
    OnActivate([this](int state) {
      log_.push_back("page " + std::to_string(number_) + (state == WA_ACTIVE ? " active" : " inactive"));
    });
  }
  ~LoggingPage() override { log_.push_back("deleted " + std::to_string(number_)); }

 private:
  int number_;
  std::vector<std::string>& log_;
};

// The host dialog: binds its tab host the way a main dialog does.
class HostDialog : public ProbeDialog {
 public:
  explicit HostDialog(TabControl& tabs) : ProbeDialog(kHostTemplate), tabs_(tabs) {}

 protected:
  // DDX_Control binds the tab control at kTabId to tabs_. SetUp then checks that tabs_ has a
  // control.
  void DoDataExchange(DataExchange& dx) override { DDX_Control(dx, kTabId, tabs_); }

 private:
  TabControl& tabs_;
};

// A tab host that remembers its selection changes, as a derived one would.
class CountingTabs : public TabControl {
 public:
  int changes = 0;

 protected:
  // The base is called after counting, so the normal page switching still happens.
  void OnSelchange() override {
    ++changes;
    TabControl::OnSelchange();
  }
};

// tabs_ is made before host_ because the host keeps a reference to it. log_ is declared first, so
// it is destroyed last, after the pages that write to it.
class TabControlTest : public UiTest {
 protected:
  void SetUp() override {
    RegisterTemplates();
    tabs_ = std::make_unique<CountingTabs>();
    host_ = std::make_unique<HostDialog>(*tabs_);
    ASSERT_TRUE(Testing::CreateModeless(*host_));
    ASSERT_TRUE(tabs_->GetControl());
  }

  PageFactory Page(int number) {
    return [this, number] { return std::unique_ptr<Dialog>(std::make_unique<LoggingPage>(number, log_)); };
  }
  void AddPages(int count) {
    // ASSERT_TRUE here returns only from AddPages. A failed add leaves the test running with fewer
    // pages.
    for (int i = 0; i < count; ++i) ASSERT_TRUE(tabs_->AddTab("Tab " + std::to_string(i), Page(i), kPageTemplate));
  }
  // Gives each page's visibility in tab order.
  std::vector<bool> Visibility() const {
    std::vector<bool> shown;
    for (int i = 0; i < tabs_->GetPageCount(); ++i) shown.push_back(tabs_->GetPage(i)->IsWindowVisible());
    return shown;
  }

  std::vector<std::string> log_;
  std::unique_ptr<CountingTabs> tabs_;
  std::unique_ptr<HostDialog> host_;
};

TEST_F(TabControlTest, AfterLayoutOnlyThePageOfTheFirstTabIsVisible) {
  for (int count : {1, 2, 9}) {
    SCOPED_TRACE(count);
    tabs_ = std::make_unique<CountingTabs>();
    host_ = std::make_unique<HostDialog>(*tabs_);
    ASSERT_TRUE(Testing::CreateModeless(*host_));
    AddPages(count);
    EXPECT_EQ(tabs_->GetControl().GetCount(), count);
    tabs_->LayoutPages();
    // Layout shows only the page of the first tab, and the current tab is 0.
    std::vector<bool> expected(static_cast<size_t>(count), false);
    expected[0] = true;
    EXPECT_EQ(Visibility(), expected);
    EXPECT_EQ(tabs_->GetCurrent(), 0);
  }
  Testing::ProcessPostedMessages();
  // "active" also matches "inactive", so any activation at all would fail. The "deleted N" lines
  // from replaced pages pass.
  for (const std::string& line : log_) EXPECT_EQ(line.find("active"), std::string::npos) << line;
}

TEST_F(TabControlTest, PagesFillTheAreaBelowTheTabs) {
  AddPages(3);
  tabs_->LayoutPages();
  const Control tab = tabs_->GetControl();
  const Rect client = tab.GetClientRect();
  const Rect item = tab.GetItemRect(0);
  ASSERT_GT(item.Height(), 0);
  // The page fills the area below the tabs, inset by 1 and shrunk by 2. For example, a client area
  // of {0, 0, 580, 460} with item.left 2 and item.bottom 22 gives left 1, top 23, width 576 and
  // height 435.
  const Rect expected{client.left + 1, item.bottom + 1, client.left + 1 + client.right - item.left - 2,
                      item.bottom + 1 + client.bottom - (item.bottom + 1) - 2};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs_->GetPage(i)->GetRect(), expected) << i;
  EXPECT_EQ(tab.GetItemText(1), "Tab 1");
}

TEST_F(TabControlTest, SelectingATabHidesPostsInactiveShowsAndPostsActiveInThatOrder) {
  AddPages(9);
  tabs_->LayoutPages();
  Dialog* page0 = tabs_->GetPage(0);
  Dialog* page4 = tabs_->GetPage(4);
  // What the pages' visibility was at the moment each message was posted.
  std::vector<std::string> at_post;
  // wparam 0 is WA_INACTIVE and 1 is WA_ACTIVE. The two digits record whether pages 0 and 4 were
  // shown at each post.
  Testing::MessageSpy spy([&](const Testing::PostedMessage& m) {
    const int number = m.target == page0 ? 0 : m.target == page4 ? 4 : -1;
    at_post.push_back("post " + std::to_string(m.wparam) + " to " + std::to_string(number) + ", shown " +
                      std::to_string(page0->IsWindowVisible()) + std::to_string(page4->IsWindowVisible()));
  });
  int dialog_handler = 0;
  host_->OnSelChange(kTabId, [&] { ++dialog_handler; });

  ASSERT_TRUE(Testing::SelectItem(tabs_->GetControl(), 4));
  // Hide 0, post inactive to 0, show 4, post active to 4.
  const std::vector<std::string> expected_posts = {"post 0 to 0, shown 00", "post 1 to 4, shown 01"};
  EXPECT_EQ(at_post, expected_posts);
  EXPECT_EQ(tabs_->GetCurrent(), 4);
  EXPECT_EQ(Visibility(), (std::vector<bool>{false, false, false, false, true, false, false, false, false}));
  EXPECT_TRUE(log_.empty()) << "the activations are posted, not sent";
  Testing::ProcessPostedMessages();
  EXPECT_EQ(log_, (std::vector<std::string>{"page 0 inactive", "page 4 active"}));
  EXPECT_EQ(tabs_->changes, 1);
  // The dialog's own OnSelChange handler is never called, while the tab host's count rose by one.
  EXPECT_EQ(dialog_handler, 0) << "the tab host takes its own selection changes";

  // Selecting a tab index past the last one fails.
  EXPECT_FALSE(Testing::SelectItem(tabs_->GetControl(), 9)) << "no tab 9";
  tabs_->GetControl().SetCurSel(2);  // set by code: no selection change
  EXPECT_EQ(tabs_->changes, 1);
}

TEST_F(TabControlTest, AFactoryThatMakesNoPageAddsNoTab) {
  AddPages(2);
  // An empty factory result and an empty factory each add neither a page nor a tab.
  EXPECT_FALSE(tabs_->AddTab("Nothing", [] { return std::unique_ptr<Dialog>(); }, kPageTemplate));
  EXPECT_FALSE(tabs_->AddTab("No factory", PageFactory(), kPageTemplate));
  EXPECT_EQ(tabs_->GetPageCount(), 2);
  EXPECT_EQ(tabs_->GetControl().GetCount(), 2);

  // A page whose window cannot be made is deleted and adds no tab either.
  EXPECT_FALSE(tabs_->AddTab("No template", Page(7), 4242));
  // The factory ran, but the window could not be made from template 4242, so the new page was
  // deleted right away.
  EXPECT_EQ(log_, std::vector<std::string>{"deleted 7"});
  EXPECT_EQ(tabs_->GetPageCount(), 2);
  EXPECT_EQ(tabs_->GetControl().GetCount(), 2);

  TabControl unattached;
  // A TabControl bound to no control refuses AddTab.
  EXPECT_FALSE(unattached.AddTab("x", Page(8), kPageTemplate));
  unattached.LayoutPages();  // nothing to lay out
}

TEST_F(TabControlTest, PagesAreDeletedInTabOrderWithTheHost) {
  AddPages(4);
  tabs_->LayoutPages();
  host_->DestroyWindow();  // the window goes first, as when a modal loop ends
  // The page windows went with the host window, but the page objects live until tabs_ is reset.
  // They are then deleted in tab order.
  EXPECT_FALSE(tabs_->GetPage(0)->IsWindow());
  tabs_.reset();
  EXPECT_EQ(log_, (std::vector<std::string>{"deleted 0", "deleted 1", "deleted 2", "deleted 3"}));
}

class PlainPage : public Dialog {
 public:
  // Template 0 is replaced by the id passed to AddTab, as the test below checks.
  PlainPage() : Dialog(0) {}
};

TEST_F(TabControlTest, PagesMadeByClassTakeTheTemplateTheyAreAddedWith) {
  ASSERT_TRUE(tabs_->AddTab("Plain", PageFactoryOf<PlainPage>(), kPageTemplate));
  Dialog* page = tabs_->GetPage(0);
  EXPECT_EQ(page->GetTemplateId(), kPageTemplate);
  // The control from the page template exists, so the page's window was built from kPageTemplate.
  EXPECT_TRUE(page->GetDlgItem(1101));
  EXPECT_FALSE(page->IsWindowVisible()) << "a child template without kVisible starts hidden";
}

}  // namespace
}  // namespace Tamber_UI
