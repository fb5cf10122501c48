// The job property sheet, the "Select Url" window, "Add batch download..." and the way
// offered URLs become jobs: their logic through tables, each dialog's flow with its widgets
// (offscreen), and offerUrls in the main window over a real session.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>

#include "../store/store_fakes.h"
#include "capture/module/link_list_text.h"
#include "platform/control_kinds.h"
#include "platform/paths.h"
#include "store/job_database.h"
#include "support/temp_dir.h"
#include "ui/dialogs/batch_dialog.h"
#include "ui/dialogs/property_sheet.h"
#include "ui/dialogs/select_url_logic.h"
#include "ui/dialogs/select_url_window.h"
#include "ui/main_window/capture_wiring.h"
#include "ui/main_window/main_window.h"
#include "unit/ui/quiet_session.h"

namespace fw {
namespace {

struct TreeRig {
  TreeRig() { buildDefaultTree(tree, "/dl"); }
  JobContext ctx() { return JobContext{tree, settings, &queue, nullptr, nullptr, {}, {}}; }
  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (JobRecord* j = tree.findCategory(kCategoryDownload)->firstJob; j; j = j->next)
      out.push_back(j->url);
    return out;
  }
  CategoryTree tree;
  Settings settings;
  test::FakeQueue queue;
};

TEST(JobSheet, GeneralPageChecksInOrder) {
  struct Case {
    const char* url;
    const char* folder;
    const char* name;
    SheetField field;
    const char* message;
  };
  const Case cases[] = {
      {"not a url", "", "", SheetField::Url, kInvalidUrlText},
      {"gopher://h/a.zip", "/d", "a.zip", SheetField::Url, kInvalidUrlText},
      {"http://h/a.zip", "  ", "a.zip", SheetField::SaveDir, kInvalidSaveDirText},
      {"http://h/a.zip", "/d", " \t ", SheetField::FileName, kInputRenameText},
      {"http://h/a.zip", "/d", "", SheetField::FileName, kInputRenameText},
      {" http://h/a.zip ", "/d", "  a.zip", SheetField::None, ""},
  };
  for (const Case& c : cases) {
    JobSheetValues v;
    v.url = c.url;
    v.saveDir = c.folder;
    v.fileName = c.name;
    SheetCheck check = checkGeneralPage(v, 15);
    EXPECT_EQ(check.field, c.field) << c.url << " / " << c.folder << " / " << c.name;
    EXPECT_EQ(check.message, c.message) << c.url;
    if (check.ok()) {
      EXPECT_EQ(v.url, "http://h/a.zip");
      EXPECT_EQ(v.fileName, "a.zip") << "leading blanks go";
    }
  }
}

TEST(JobSheet, LoginInTheUrlMovesToTheLoginFieldsAndSplitIsBounded) {
  JobSheetValues v;
  v.url = "ftp://anna:s3cret@Files.Example.org:2121/pub/x.iso";
  v.saveDir = "/d";
  v.fileName = "x.iso";
  v.splitCount = 40;
  ASSERT_TRUE(checkGeneralPage(v, 10).ok());
  EXPECT_EQ(v.url, "ftp://files.example.org:2121/pub/x.iso");
  EXPECT_EQ(v.userName, "anna");
  EXPECT_EQ(v.password, "s3cret");
  EXPECT_EQ(v.splitCount, 10);
}

TEST(JobSheet, AlternateUrlAddRule) {
  struct Case {
    const char* text;
    bool addable;
  };
  for (const Case& c :
       {Case{"http://", false}, Case{"  HTTP://  ", false}, Case{"http://m", true},
        Case{"ftp://", false}, Case{"FTP://m/x", true}, Case{"https://", false},
        Case{"https://m/x", true}, Case{"www.example.com/x", false}, Case{"", false}})
    EXPECT_EQ(alternateUrlAddable(c.text), c.addable) << c.text;
  EXPECT_EQ(alternateUrlToAdd("  http://Mirror/Path/X.ZIP "), "http://Mirror/Path/X.ZIP")
      << "a path's case matters on the server";
}

TEST(JobSheet, NewJobsDuplicatesStartTypeAndFurtherUrls) {
  TreeRig rig;
  JobContext ctx = rig.ctx();
  JobSheetValues v = newJobValues(rig.settings, "http://h/a.zip", "http://h/page", "c");
  v.saveDir = "/data";
  v.startMode = kStartSchedule;
  v.ftpSubdirs = false;
  v.multiProxy = true;
  v.userName = "u";
  v.password = "p";
  v.altUrls = {"http://mirror/a.zip"};
  NewJobResult r = addNewJobs(ctx, v, {"http://h/b.zip", "http://h/c.zip"});
  ASSERT_NE(r.job, nullptr);
  EXPECT_EQ(r.furtherAdded, 2);
  EXPECT_EQ(rig.urls(),
            (std::vector<std::string>{"http://h/a.zip", "http://h/b.zip", "http://h/c.zip"}));
  EXPECT_EQ(rig.queue.calls,
            (std::vector<std::string>{"schedule http://h/a.zip", "schedule http://h/b.zip",
                                      "schedule http://h/c.zip"}));
  JobRecord* b = r.job->next;
  EXPECT_EQ(b->fileName, "b.zip") << "each further job is named after its own URL";
  for (JobRecord* j : {r.job, b}) {
    EXPECT_EQ(j->saveDir, "/data");
    EXPECT_EQ(j->referer, "http://h/page");
    EXPECT_EQ(j->userName, "u");
    EXPECT_TRUE(j->flags & jobflags::kMultiProxy);
    EXPECT_FALSE(j->flags & jobflags::kFtpSubdirs) << "the sheet's choice, not DFlags'";
  }
  EXPECT_EQ(r.job->altUrls, v.altUrls);
  EXPECT_EQ(r.job->comment, "c");

  // The same URL again (any case) is refused and nothing changes; a further URL already
  // listed ends the loop.
  v.url = "HTTP://h/A.zip";
  r = addNewJobs(ctx, v, {});
  EXPECT_EQ(r.job, nullptr);
  EXPECT_EQ(r.refusal, kDuplicateUrlText);
  v.url = "http://h/d.zip";
  r = addNewJobs(ctx, v, {"http://h/e.zip", "http://h/b.zip", "http://h/f.zip"});
  EXPECT_EQ(r.furtherAdded, 1);
  EXPECT_EQ(rig.urls().size(), 5u);
}

TEST(JobSheet, ExistingJobAndSaveAsDefault) {
  TreeRig rig;
  JobContext ctx = rig.ctx();
  JobSheetValues v = newJobValues(rig.settings, "http://h/a.zip", "", "");
  JobRecord* job = addNewJobs(ctx, v, {}).job;
  ASSERT_NE(job, nullptr);
  JobSheetValues edit = jobValues(*job);
  edit.fileName = "renamed.zip";
  edit.userName = "x";
  edit.rate = 5;
  edit.httpProxy = 2;
  applyToJob(*job, edit);
  EXPECT_EQ(jobValues(*job), edit) << "what the sheet wrote is what it shows next time";
  EXPECT_TRUE(job->flags & jobflags::kLogin);
  EXPECT_TRUE(job->flags2 & jobflags2::kNameFixed);
  EXPECT_EQ(job->httpProxy, 3) << "proxy entries are numbered from 1";

  edit.saveDir = "/elsewhere";
  edit.splitCount = 99;
  edit.startMode = kStartManual;
  edit.ftpSubdirs = true;
  edit.ftpCreateDirs = false;
  edit.ftpCategory = false;
  saveAsDefault(edit, rig.settings.general);
  EXPECT_EQ(rig.settings.general.defaultPath, "/elsewhere");
  EXPECT_EQ(rig.settings.general.splitter, GeneralSettings::kSplitterMax);
  EXPECT_EQ(rig.settings.general.rate, 5u);
  EXPECT_EQ(rig.settings.general.dFlags, jobflags::kFtpSubdirs);
  JobSheetValues next = newJobValues(rig.settings, "http://h/n.zip", "", "");
  EXPECT_EQ(next.saveDir, "/elsewhere");
  EXPECT_EQ(next.startMode, kStartManual);
  EXPECT_EQ(next.fileName, "n.zip");
}

TEST(JobSheet, OkWithAFailingCheckKeepsTheSheetOpenThenPasses) {
  TreeRig rig;
  test::FakeBoxes boxes;
  PropertySheet sheet(rig.settings, rig.tree,
                      newJobValues(rig.settings, "http://u:pw@h/a.zip", "", ""), boxes);
  sheet.show();
  QApplication::setActiveWindow(&sheet);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
  sheet.folderEdit()->clear();
  sheet.tabs()->setCurrentIndex(1);  // leaving "General" runs its checks
  EXPECT_EQ(boxes.texts, std::vector<std::string>{kInvalidSaveDirText});
  EXPECT_EQ(sheet.tabs()->currentIndex(), 0);
  sheet.accept();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(boxes.texts.size(), 2u);
  EXPECT_TRUE(sheet.folderEdit()->hasFocus());

  sheet.folderEdit()->setText("/d");
  sheet.nameEdit()->setText("   ");
  sheet.accept();
  EXPECT_EQ(boxes.texts.back(), kInputRenameText);
  EXPECT_EQ(sheet.nameEdit()->selectedText(), "   ");
  EXPECT_TRUE(sheet.nameEdit()->hasFocus());
  sheet.nameEdit()->setText("b.zip");
  sheet.accept();
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.texts.size(), 3u);
  EXPECT_EQ(sheet.urlEdit()->text(), "http://h/a.zip");
  EXPECT_EQ(sheet.values().userName, "u");

  sheet.alternateEdit()->setText("http://");
  EXPECT_FALSE(sheet.alternateAddButton()->isEnabled());
  sheet.alternateEdit()->setText("http://m");
  EXPECT_TRUE(sheet.alternateAddButton()->isEnabled());
  sheet.alternateAddButton()->click();
  EXPECT_EQ(sheet.values().altUrls, std::vector<std::string>{"http://m"});
}

TEST(SelectUrl, ChosenUrlsFlow) {
  struct Case {
    std::vector<bool> sheetOk;  // answers of the sheets, in order
    int question;
    int sheets;  // sheets opened
    int same;    // URLs added with the first's settings
  };
  const Case cases[] = {
      {{false}, kBoxYes, 1, 0},             // cancelling the first adds none of the three
      {{true}, kBoxYes, 1, 2},              // Yes: one sheet, the rest at once
      {{true, true, true}, kBoxNo, 3, 0},   // No: a sheet each
      {{true, false, true}, kBoxNo, 2, 0},  // a cancelled sheet ends the processing
  };
  for (const Case& c : cases) {
    test::FakeBoxes boxes;
    boxes.answer = c.question;
    int sheets = 0;
    int same = 0;
    processChosenUrls(
        {"http://h/1.zip", "http://h/2.zip", "http://h/3.zip"}, boxes,
        [&](const std::string&) -> std::optional<JobSheetValues> {
          bool ok = c.sheetOk[static_cast<size_t>(sheets++)];
          return ok ? std::optional<JobSheetValues>(JobSheetValues{}) : std::nullopt;
        },
        [&](const JobSheetValues&, const std::vector<std::string>& rest) {
          same = static_cast<int>(rest.size());
          return same;
        });
    EXPECT_EQ(sheets, c.sheets);
    EXPECT_EQ(same, c.same);
    EXPECT_EQ(boxes.texts.size(), c.sheetOk.front() ? 1u : 0u);
  }
}

TEST(SelectUrl, TickingMarkHighlightAndChoose) {
  std::vector<UrlRow> rows = {{"A", "http://one.example/a.zip", "a.zip"},
                              {"B", "http://two.example/b.ZIP", "b.ZIP"},
                              {"C", "http://one.example/c.exe", "c.exe"},
                              {"D", "http://one.example/dir/", "index.htm"}};
  EXPECT_EQ(linkHosts(rows), (std::vector<std::string>{"one.example", "two.example"}));
  EXPECT_EQ(linkExtensions(rows), (std::vector<std::string>{".zip", ".exe", ".htm"}));

  std::vector<std::string> chosen;
  bool called = false;
  auto* w = new SelectUrlWindow(rows, [&](const std::vector<std::string>& urls) {
    chosen = urls;
    called = true;
  });
  QPointer<SelectUrlWindow> alive(w);
  w->show();
  EXPECT_EQ(w->tickedUrls().size(), 4u);
  EXPECT_EQ(w->list()->headerItem()->text(1), "URL ");
  EXPECT_FALSE(w->list()->topLevelItem(0)->icon(0).isNull());

  SelectLinkDialog filter(linkHosts(rows), linkExtensions(rows));
  filter.hostList()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(filter.allHosts()->isChecked()) << "All shows whether every host is ticked";
  filter.allExtensions()->click();  // clears every extension
  filter.extensionList()->item(0)->setCheckState(Qt::Checked);
  w->applyFilter(filter.chosenHosts(), filter.chosenExtensions());
  EXPECT_EQ(w->tickedUrls(), std::vector<std::string>{"http://one.example/a.zip"});

  w->list()->topLevelItem(2)->setSelected(true);
  w->markHighlighted();
  w->ok();
  EXPECT_TRUE(called);
  EXPECT_EQ(chosen,
            (std::vector<std::string>{"http://one.example/a.zip", "http://one.example/c.exe"}));
  QTest::qWait(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull()) << "the window is gone once OK was pressed";
}

TEST(Batch, Templates) {
  struct Case {
    const char* pattern;
    const char* from;
    const char* to;
    int width;
    size_t count;  // 0: refused
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"http://h/f*.zip", "1", "12", 0, 12, "http://h/f1.zip", "http://h/f12.zip"},
      {"http://h/f*.zip", "8", "10", 3, 3, "http://h/f008.zip", "http://h/f010.zip"},
      {"http://h/f[01-20].jpg", "", "", 0, 20, "http://h/f01.jpg", "http://h/f20.jpg"},
      {"http://h/f[1-3].jpg", "", "", 0, 3, "http://h/f1.jpg", "http://h/f3.jpg"},
      {"ftp://h/p[a-e].rar", "", "", 0, 5, "ftp://h/pa.rar", "ftp://h/pe.rar"},
      {"http://h/*/x", "A", "C", 4, 3, "http://h/A/x", "http://h/C/x"},
      {"http://h/*.bin", "0", "9999", 4, 10000, "http://h/0000.bin", "http://h/9999.bin"},
      {"http://h/*.bin", "0", "10000", 0, 0, "", ""},  // one over 10,000
      {"http://h/a.zip", "1", "2", 0, 0, "", ""},      // nothing to replace
      {"http://h/*/*", "1", "2", 0, 0, "", ""},        // two places
      {"http://h/[1-2]/*", "1", "2", 0, 0, "", ""},
      {"http://h/[1-2", "", "", 0, 0, "", ""},   // unclosed
      {"http://h/[12]", "", "", 0, 0, "", ""},   // no dash
      {"http://h/[5-1]", "", "", 0, 0, "", ""},  // backwards
      {"http://h/[a-Z]", "", "", 0, 0, "", ""},  // mixed case
      {"http://h/[a-9]", "", "", 0, 0, "", ""},
      {"http://h/*", "1", "1234567890", 0, 0, "", ""},  // too many digits
      {"http://h/*", "", "3", 0, 0, "", ""},
      {"h/*.zip", "1", "2", 0, 0, "", ""},  // not a URL
      {"http://h/ *", "1", "2", 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    BatchForm form{c.pattern, c.from, c.to, c.width};
    BatchPlan plan = planBatch(form);
    std::vector<std::string> urls = expandBatch(form);
    EXPECT_EQ(plan.count, c.count) << c.pattern << " " << c.from << "-" << c.to;
    EXPECT_EQ(urls.size(), c.count) << c.pattern;
    EXPECT_EQ(plan.ok(), c.count > 0) << c.pattern;
    if (c.count == 0) {
      EXPECT_FALSE(plan.error.empty());
      continue;
    }
    EXPECT_EQ(plan.first, c.first);
    EXPECT_EQ(plan.last, c.last);
    EXPECT_EQ(urls.front(), c.first);
    EXPECT_EQ(urls.back(), c.last);
  }
}

TEST(Batch, DialogPreviewsAndRefusesAMalformedTemplate) {
  BatchDialog d;
  d.setForm({"http://h/img*.png", "1", "30", 2});
  EXPECT_TRUE(d.okButton()->isEnabled());
  EXPECT_TRUE(d.preview()->text().contains("30 URLs"));
  EXPECT_TRUE(d.preview()->text().contains("http://h/img01.png"));
  EXPECT_TRUE(d.preview()->text().contains("http://h/img30.png"));
  d.setForm({"http://h/img[1-.png", "", "", 0});
  EXPECT_FALSE(d.okButton()->isEnabled());
  EXPECT_TRUE(d.preview()->text().contains("["));
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_TRUE(d.urls().empty());
}

TEST(OfferUrls, WhatEachSourceLeadsTo) {
  GeneralSettings g;
  struct Case {
    UrlSource source;
    uint32_t monitor;
    uint32_t otherFlag;
    size_t count;
    OfferAction action;
  };
  const Case cases[] = {
      {UrlSource::Clipboard, 0x01, 0, 1, OfferAction::AddNow},
      {UrlSource::Clipboard, 0x03, 0, 1, OfferAction::PropertySheet},
      {UrlSource::Clipboard, 0x03, 0, 2, OfferAction::SelectUrl},
      {UrlSource::BrowserClick, 0x20, 0, 1, OfferAction::AddNow},
      {UrlSource::BrowserClick, 0x28, 0, 1, OfferAction::PropertySheet},
      {UrlSource::BrowserMenu, 0, 0, 1, OfferAction::PropertySheet},
      {UrlSource::LinkList, 0, 0, 1, OfferAction::SelectUrl},
      {UrlSource::DropZone, 0, 0, 1, OfferAction::AddNow},
      {UrlSource::DropZone, 0, kConfirmDropBit, 1, OfferAction::PropertySheet},
      {UrlSource::Batch, 0, 0, 5, OfferAction::AddNow},
      {UrlSource::Batch, 0, kConfirmBatchBit, 5, OfferAction::SelectUrl},
      {UrlSource::CommandLine, 0, 0, 1, OfferAction::PropertySheet},
      {UrlSource::Clipboard, 0, 0, 0, OfferAction::Nothing},
  };
  for (const Case& c : cases) {
    g.monitor = c.monitor;
    g.otherFlag = c.otherFlag;
    EXPECT_EQ(decideOffer(c.source, c.count, g), c.action)
        << static_cast<int>(c.source) << " " << c.count;
  }
}

// The program's window over a real session: URLs offered from outside become jobs, a
// property sheet or a "Select Url" window, and the sheet's OK adds the job.
TEST(OfferUrls, MainWindowAddsOpensTheSheetAndSelectUrlWindows) {
  test::QuietSession quiet("fw-offer");
  const test::TempDir& home = quiet.home;
  DesktopSession& session = quiet.session;
  session.settings().general.dFlags = 0;  // Manual: nothing starts
  session.settings().general.otherFlag &= ~kConfirmDropBit;
  MainWindow window(session);
  test::FakeBoxes boxes;
  window.setPrompts(&boxes, nullptr, nullptr);
  std::string error;
  ASSERT_TRUE(session.openStartupDatabase("", nullptr, &error)) << error;
  window.startUp();

  AddJobRequest one;
  one.url = "http://h/dropped.zip";
  window.offerUrls({one}, UrlSource::DropZone);
  ASSERT_NE(session.tree().findJobByUrl(one.url), nullptr);

  // The sheet opens from the event loop; OK there adds the job with the sheet's values.
  AddJobRequest menu;
  menu.url = "http://h/menu.zip";
  menu.referer = "http://h/page.html";
  window.offerUrls({menu}, UrlSource::BrowserMenu);
  EXPECT_EQ(session.tree().findJobByUrl(menu.url), nullptr) << "not before the loop runs";
  bool sawSheet = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* sheet = qobject_cast<PropertySheet*>(QApplication::activeModalWidget());
    if (!sheet) return;
    poll.stop();
    sawSheet = true;
    EXPECT_GT(window.modalDepth(), 0);
    EXPECT_EQ(sheet->values().referrer, menu.referer);
    sheet->nameEdit()->setText("chosen.zip");
    sheet->accept();
  });
  poll.start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sawSheet && window.modalDepth() == 0; }, 5000));
  poll.stop();
  ASSERT_TRUE(sawSheet);
  JobRecord* job = session.tree().findJobByUrl(menu.url);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->fileName, "chosen.zip");
  EXPECT_EQ(job->referer, menu.referer);

  // A "Select Url" window's OK: one sheet for the first ticked link, Yes to the question,
  // and the other ticked link comes with the first one's folder.
  boxes.answer = kBoxYes;
  SelectUrlWindow* chooser = window.openSelectUrl({{"x", "http://h/x.zip", "x.zip"},
                                                   {"y", "http://h/y.zip", "y.zip"},
                                                   {"z", "http://h/z.zip", "z.zip"}});
  ASSERT_NE(chooser, nullptr);
  chooser->setTicked(1, false);
  sawSheet = false;
  QObject::disconnect(&poll, nullptr, nullptr, nullptr);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* sheet = qobject_cast<PropertySheet*>(QApplication::activeModalWidget());
    if (!sheet) return;
    poll.stop();
    sawSheet = true;
    sheet->folderEdit()->setText(QString::fromStdString(home.path() + "/picked"));
    sheet->accept();
  });
  poll.start();
  QTimer::singleShot(0, chooser, &SelectUrlWindow::ok);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sawSheet && window.modalDepth() == 0; }, 5000));
  poll.stop();
  EXPECT_EQ(boxes.texts, std::vector<std::string>{kSameSettingQuestion});
  ASSERT_NE(session.tree().findJobByUrl("http://h/z.zip"), nullptr);
  EXPECT_EQ(session.tree().findJobByUrl("http://h/z.zip")->saveDir, home.path() + "/picked");
  EXPECT_EQ(session.tree().findJobByUrl("http://h/y.zip"), nullptr) << "unticked";

  AddJobRequest a, b;
  a.url = "http://h/1.zip";
  b.url = "http://h/2.zip";
  window.offerUrls({a, b}, UrlSource::Clipboard);
  window.offerUrls({a, b}, UrlSource::Clipboard);
  EXPECT_EQ(window.selectUrlWindowCount(), 2) << "modeless, several at once";
  window.quitQuietly();
  EXPECT_EQ(window.selectUrlWindowCount(), 0) << "closed at shut-down";
  window.offerUrls({b}, UrlSource::DropZone);
  EXPECT_EQ(session.tree().findJobByUrl(b.url), nullptr) << "nothing is taken while closing";
}

// The capture receivers in the program: the link list on the control socket opens a
// "Select Url" window; the clipboard is watched exactly while "Monitor ClipBoard" is on,
// and a copied download link then becomes a job.
TEST(CaptureWiring, LinkListAndClipboardFollowTheMonitorBit) {
  test::QuietSession quiet("fw-capture-ui");
  DesktopSession& session = quiet.session;
  session.settings().general.monitor = 0x20;  // clipboard off, no confirmations
  session.settings().general.dFlags = 0;
  MainWindow window(session);
  std::string error;
  ASSERT_TRUE(session.openStartupDatabase("", nullptr, &error)) << error;
  window.startUp();
  CaptureWiring capture(session, window);
  capture.serve();

  std::string list = buildLinkListText(
      {"lead", "http://h/a.zip", "A", "ftp://h/b.zip", "B", "https://h/c.exe", "C"});
  ControlReply reply = session.control().handle(ControlRequest{kControlLinkList, list});
  EXPECT_EQ(reply.result, 1);
  EXPECT_EQ(window.selectUrlWindowCount(), 1);

  QClipboard* clip = QGuiApplication::clipboard();
  EXPECT_FALSE(capture.clipboardJoined());
  clip->setText("http://h/ignored.zip");
  QTest::qWait(50);
  EXPECT_EQ(session.tree().findJobByUrl("http://h/ignored.zip"), nullptr);

  session.toggleMonitorBit(0x01);  // "Monitor ClipBoard"
  EXPECT_TRUE(capture.clipboardJoined());
  clip->setText("http://h/copied.zip");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return session.tree().findJobByUrl("http://h/copied.zip"); }, 2000));
  clip->setText("http://h/page.html");  // not a monitored type
  QTest::qWait(50);
  EXPECT_EQ(session.tree().findJobByUrl("http://h/page.html"), nullptr);

  session.toggleMonitorBit(0x01);
  EXPECT_FALSE(capture.clipboardJoined());
  clip->setText("http://h/after.zip");
  QTest::qWait(50);
  EXPECT_EQ(session.tree().findJobByUrl("http://h/after.zip"), nullptr);
  window.quitQuietly();
}

}  // namespace
}  // namespace fw
