// Annotations in the practice workspace: the editor's reading of its fields, the sheet's
// commits, deletes, export and seeks, and the opening rules and saves of the part.

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "angles_fixture.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_action_button.h"
#include "features/practice/presentation/controller/practice_annotations_part.h"
#include "features/practice_annotations/presentation/annotation_editor.h"
#include "features/practice_annotations/presentation/annotation_sheet.h"
#include "features/practice_annotations/presentation/annotation_sheet_model.h"

namespace vantelo::test {
namespace {

const QString kEditorError = QString::fromUtf8(kAnnotationEditorError);

// The label is made from the start, so a mark at 0 is called "标0", the text the card title test
// expects.
PracticeAnnotation mark(QString id, AnnotationKind kind, qint64 start, qint64 end, QString source = "primary",
                        QStringList members = {}) {
  return PracticeAnnotation(std::move(id), kind, start, end, QStringLiteral("标") + QString::number(start),
                            std::move(source), std::move(members));
}

// Keeps the order of the list, so comparing ids checks the placing as well as the contents.
QStringList idsOf(const QList<PracticeAnnotation>& list) {
  QStringList out;
  for (const auto& a : list) out << a.id();
  return out;
}

// --- The editor's reading of its fields ---

struct EditorCase {
  const char* name;
  AnnotationKind kind;
  const char* label;
  const char* start;
  const char* end;
  const char* members;
  // Expected: the bounds and members of the annotation, or the error texts.
  bool valid;
  // Bounds and members are compared for valid cases; the invalid ones leave them at their defaults
  // or zero.
  qint64 startMs = 0;
  qint64 endMs = 0;
  QStringList members_ = {};
  // The two errors are separate: a blank name is reported at the name field, while bad times or a
  // wrong number of members give the common form error.
  const char* labelError = "";
  bool formError = false;
};

class EditorFields : public ::testing::TestWithParam<EditorCase> {};

TEST_P(EditorFields, ReadAsTheRecordAllows) {
  const EditorCase& p = GetParam();
  AnnotationEditorFields fields{p.kind, QString::fromUtf8(p.label), QString::fromUtf8(p.start),
                                QString::fromUtf8(p.end), QString::fromUtf8(p.members)};
  // No existing annotation is passed, so this is an addition. 60'000 is the latest end allowed in
  // milliseconds, and the last argument is the time from which the new id is made.
  const AnnotationEditorOutcome outcome = annotationFromEditor(fields, std::nullopt, QStringLiteral("angle_10"), 60'000,
                                                               1'700'000'000'000'123);
  EXPECT_EQ(outcome.labelError, QString::fromUtf8(p.labelError));
  EXPECT_EQ(outcome.error, p.formError ? kEditorError : QString());
  // Must stop the test on a mismatch, since the lines below read the annotation.
  ASSERT_EQ(outcome.annotation.has_value(), p.valid);
  if (!p.valid) return;
  EXPECT_EQ(outcome.annotation->id(), QStringLiteral("mark_1700000000000123"));
  EXPECT_EQ(outcome.annotation->sourceId(), QStringLiteral("angle_10"));
  EXPECT_EQ(outcome.annotation->kind(), p.kind);
  // Blanks around the name are dropped: " 难点 " is stored as "难点".
  EXPECT_EQ(outcome.annotation->label(), QString::fromUtf8(p.label).trimmed());
  EXPECT_EQ(outcome.annotation->startMs(), p.startMs);
  EXPECT_EQ(outcome.annotation->endMs(), p.endMs);
  EXPECT_EQ(outcome.annotation->members(), p.members_);
}

using K = AnnotationKind;
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorFields,
    ::testing::Values(
        EditorCase{"RoundsToWholeMilliseconds", K::movement, " 难点 ", "12.3456", "13", "", true, 12346, 13000},
        EditorCase{"MembersSplitAtEveryCommaKind", K::note, "a", "1", "2", "A，B、A, ", true, 1000, 2000, {"A", "B"}},
        EditorCase{"NoteMayEndAtItsStart", K::note, "a", "5", "5", "", true, 5000, 5000},
        EditorCase{"EndAtTheVideosEnd", K::musicSection, "副歌", "50", "60", "", true, 50000, 60000},
        EditorCase{"BlankLabel", K::note, "  ", "1", "2", "", false, 0, 0, {}, "请填写名称"},
        EditorCase{"MovementMayNotEndAtItsStart", K::movement, "a", "5", "5", "", false, 0, 0, {}, "", true},
        EditorCase{"EndBeyondTheVideo", K::note, "a", "50", "60.001", "", false, 0, 0, {}, "", true},
        EditorCase{"NotANumber", K::note, "a", "abc", "2", "", false, 0, 0, {}, "", true},
        EditorCase{"EmptyStart", K::note, "a", "", "2", "", false, 0, 0, {}, "", true},
        EditorCase{"EndBeforeStart", K::vocalGroup, "a", "3", "2", "", false, 0, 0, {}, "", true},
        EditorCase{"NegativeStart", K::note, "a", "-1", "2", "", false, 0, 0, {}, "", true},
        EditorCase{"ThreeCentres", K::center, "a", "1", "2", "A,B,C", false, 0, 0, {}, "", true},
        EditorCase{"TwoCentres", K::center, "a", "1", "2", "A,B", true, 1000, 2000, {"A", "B"}},
        EditorCase{"SoloOfTwo", K::vocalSolo, "a", "1", "2", "A、B", false, 0, 0, {}, "", true},
        EditorCase{"GroupOfOne", K::vocalGroup, "a", "1", "2", "A", false, 0, 0, {}, "", true},
        EditorCase{"GroupOfUnknown", K::vocalGroup, "a", "1", "2", "", true, 1000, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

// The given source "primary" and the time 99 would shape a new annotation; with an existing one
// both are passed over, while kind, text, bounds and members come from the fields. The end "4.5"
// becomes 4500.
TEST(EditorFieldsOfAnEdit, KeepTheIdAndSourceOfTheAnnotation) {
  const PracticeAnnotation existing = mark("mark_7", K::note, 1000, 1000, "angle_20");
  const AnnotationEditorOutcome outcome = annotationFromEditor(
      {K::vocalSolo, QStringLiteral("独唱段"), QStringLiteral("1"), QStringLiteral("4.5"), QStringLiteral("A")},
      existing, QStringLiteral("primary"), 10'000, 99);
  ASSERT_TRUE(outcome.annotation);
  EXPECT_EQ(outcome.annotation->id(), QStringLiteral("mark_7"));
  EXPECT_EQ(outcome.annotation->sourceId(), QStringLiteral("angle_20"));
  EXPECT_EQ(outcome.annotation->endMs(), 4500);
}

TEST(AnnotationTexts, CardsStatisticsAndTheCsvFile) {
  const PracticeAnnotation centre = mark("m1", K::center, 0, 10'000, "primary", {"A", "B"});
  EXPECT_EQ(annotationCardTitle(centre), QStringLiteral("C位 · 标0"));
  EXPECT_EQ(annotationCardSubtitle(centre), QStringLiteral("0.00–10.00 秒 · A、B"));
  // Times are cut to two decimals, 1234 ms to 1.23, and an empty member list is shown as unknown.
  EXPECT_EQ(annotationCardSubtitle(mark("m2", K::note, 1234, 1234)), QStringLiteral("1.23–1.23 秒 · 成员未知"));
  // Fills the figures by hand, so this checks the wording alone. The figures left unset are
  // printed as 0.00 rather than left out.
  MemberStatistics f;
  f.centerMs = 10'000;
  f.soloMs = 5'000;
  f.vocalMs = 5'000;
  f.intersectionMs = 5'000;
  EXPECT_EQ(memberStatisticsLine(QStringLiteral("A"), f),
            QStringLiteral("A：C位 10.00秒；独唱 5.00秒；说唱 0.00秒；合唱 0.00秒；演唱去重 5.00秒；C位且演唱 5.00秒"));
  const QByteArray file = annotationsCsvFile({centre});
  EXPECT_TRUE(file.startsWith(QByteArray("\xEF\xBB\xBF\"kind\",\"start_ms\"")));
  // The byte order mark takes three bytes in UTF-8; what follows must be the plain CSV text.
  EXPECT_EQ(file.mid(3), annotationsCsv({centre}).toUtf8());
}

TEST(AnnotationLists, PlacedByStartAndOtherSourcesKept) {
  const QList<PracticeAnnotation> entries{mark("a", K::note, 1000, 1000), mark("b", K::note, 5000, 5000)};
  // 3000 falls between the starts 1000 and 5000, so c goes in the middle.
  EXPECT_EQ(idsOf(annotationsWithPlaced(entries, mark("c", K::note, 3000, 3000))), (QStringList{"a", "c", "b"}));
  // An edited annotation moves to its new place instead of being listed twice.
  EXPECT_EQ(idsOf(annotationsWithPlaced(entries, mark("a", K::note, 9000, 9000))), (QStringList{"b", "a"}));
  EXPECT_EQ(idsOf(annotationsWithout(entries, "a")), (QStringList{"b"}));
  DancePack pack;
  pack.annotations = {mark("p1", K::note, 0, 0), mark("s1", K::note, 0, 0, "angle_10"), mark("p2", K::note, 9, 9)};
  EXPECT_EQ(idsOf(annotationsOfSource(pack, "angle_10")), (QStringList{"s1"}));
  // Replaces the list of one source: s1 goes and s2 comes. The annotations of other sources stay
  // in front in their own order, and nothing is sorted across sources, so p2 at 9 stands before s2
  // at 1.
  EXPECT_EQ(idsOf(annotationsWithSource(pack, "angle_10", {mark("s2", K::note, 1, 1, "angle_10")})),
            (QStringList{"p1", "p2", "s2"}));
  EXPECT_EQ(annotationSourceOf(pack), QStringLiteral("primary"));
  // The source follows the active angle, with "primary" standing for no active angle.
  pack.activeAngleId = QStringLiteral("angle_10");
  EXPECT_EQ(annotationSourceOf(pack), QStringLiteral("angle_10"));
}

// --- The editor widget ---

TEST(AnnotationEditorWidget, StartsFromThePositionAndShowsTheErrors) {
  // The input is, in order, no annotation to edit, the player's position, the latest end allowed
  // and the source for a new annotation.
  AnnotationEditor editor({std::nullopt, 12'345, 20'000, QStringLiteral("primary")});
  // A fixed time makes the id predictable: mark_42.
  editor.setNowMicros([] { return qint64(42); });
  // Both bounds start from the position 12345 ms, shown with two decimals as 12.35.
  EXPECT_EQ(editor.startField()->text(), QStringLiteral("12.35"));
  EXPECT_EQ(editor.endField()->text(), QStringLiteral("12.35"));
  EXPECT_EQ(editor.kindBox()->count(), 7);
  EXPECT_EQ(editor.kindBox()->currentText(), QStringLiteral("动作备注"));
  // The name is still blank, so the first attempt fails at that field.
  EXPECT_FALSE(editor.trySave());
  EXPECT_EQ(editor.labelError()->text(), QStringLiteral("请填写名称"));
  editor.labelField()->setText(QStringLiteral("转身"));
  editor.kindBox()->setCurrentIndex(3);  // C位
  editor.endField()->setText(QStringLiteral("14"));
  // Three members are one too many for a centre. The name is now filled in, so this attempt must
  // clear the name error and show the form error instead.
  editor.membersField()->setText(QStringLiteral("A,B,C"));
  EXPECT_FALSE(editor.trySave());
  EXPECT_EQ(editor.errorText()->text(), kEditorError);
  EXPECT_TRUE(editor.labelError()->text().isEmpty());
  editor.membersField()->setText(QStringLiteral("A，B"));
  ASSERT_TRUE(editor.trySave());
  EXPECT_EQ(editor.result()->id(), QStringLiteral("mark_42"));
  // The start is read back from the field's text, so the untouched 12.35 gives 12350 and not the
  // 12345 of the position.
  EXPECT_EQ(editor.result()->startMs(), 12'350);
  EXPECT_EQ(editor.result()->members(), (QStringList{"A", "B"}));
}

TEST(AnnotationEditorWidget, AnEditStartsFromTheAnnotation) {
  const PracticeAnnotation a = mark("m", K::vocalGroup, 1500, 4000, "angle_10", {"甲", "乙"});
  // With an annotation given, its own bounds fill the fields and the position 0 is not used. The
  // members are joined with a plain comma, which the editor splits again on saving.
  AnnotationEditor editor({a, 0, 20'000, QStringLiteral("primary")});
  EXPECT_EQ(editor.kindBox()->currentText(), QStringLiteral("合唱"));
  EXPECT_EQ(editor.labelField()->text(), a.label());
  EXPECT_EQ(editor.startField()->text(), QStringLiteral("1.50"));
  EXPECT_EQ(editor.endField()->text(), QStringLiteral("4.00"));
  EXPECT_EQ(editor.membersField()->text(), QStringLiteral("甲,乙"));
}

// --- The sheet ---

template <typename T>
QCoro::Task<T> answer(T value) {
  // The parameter is taken by value and so lives in the coroutine's frame; a fixture member passed
  // in may change later without touching the answer.
  co_return value;
}

// Builds sheets whose callbacks and dialogs record into the members below. The callbacks reach the
// members through `this` when they are called, so a test may change failSave, editorAnswer or
// confirmAnswer after make() and the next action sees it.
class SheetTest : public ::testing::Test {
 protected:
  // Records the list before failing, so a refused save counts in `saves` too. The co_return makes
  // this a coroutine, so the exception comes out when the task is awaited, not at the call.
  QCoro::Task<void> fakeSave(QList<PracticeAnnotation> list) {
    saves.append(list);
    if (failSave) throw FileSystemError(QStringLiteral("disk full"));
    co_return;
  }
  QCoro::Task<void> fakeSeek(qint64 ms) {
    seeks.append(ms);
    co_return;
  }

  std::unique_ptr<AnnotationSheet> make(QList<PracticeAnnotation> entries) {
    AnnotationSheetInput in;
    in.annotations = std::move(entries);
    in.durationMs = 30'000;
    in.positionMs = 7'000;
    in.sourceId = QStringLiteral("primary");
    // The lambdas pass the work on to member coroutines instead of being coroutines themselves. A
    // coroutine lambda reaches its captures through the lambda object, which must then outlive
    // every suspension.
    in.save = [this](QList<PracticeAnnotation> list) { return fakeSave(std::move(list)); };
    in.seek = [this](qint64 ms) { return fakeSeek(ms); };
    // Passes pointers to the flags, so cancelExport and failExport can be changed between two
    // exports of one sheet.
    in.saveFile = [this](QString name, QString type, QByteArray bytes) {
      return recordSave(&exported, &cancelExport, &failExport, std::move(name), std::move(type), std::move(bytes));
    };
    auto sheet = std::make_unique<AnnotationSheet>(std::move(in));
    AnnotationSheetDialogs dialogs;
    // Keeps the input the sheet prepared for the editor, then answers with editorAnswer. While
    // that is empty, the editor counts as cancelled.
    dialogs.editor = [this](QWidget*, AnnotationEditorInput input) {
      editorInputs.append(input);
      return answer(editorAnswer);
    };
    dialogs.confirmDelete = [this](QWidget*) {
      ++confirms;
      return answer(confirmAnswer);
    };
    // Set before the sheet is handed out, so no test opens a real dialog.
    sheet->setDialogs(dialogs);
    return sheet;
  }

  QList<QList<PracticeAnnotation>> saves;
  bool failSave = false;
  QList<qint64> seeks;
  // Each entry holds the proposed name and type joined by a bar, then the bytes.
  QList<std::pair<QString, QByteArray>> exported;
  bool cancelExport = false;
  bool failExport = false;
  QList<AnnotationEditorInput> editorInputs;
  std::optional<PracticeAnnotation> editorAnswer;
  int confirms = 0;
  bool confirmAnswer = true;
};

TEST_F(SheetTest, AnAddedAnnotationIsPlacedByItsStartAndSaved) {
  auto sheet = make({mark("a", K::note, 1000, 1000), mark("b", K::note, 9000, 9000)});
  editorAnswer = mark("c", K::center, 4000, 6000, "primary", {"A"});
  // No entry is passed, so the sheet opens the editor for an addition and offers its own position,
  // duration and source.
  await(sheet->editEntry(std::nullopt));
  ASSERT_EQ(editorInputs.size(), 1);
  EXPECT_FALSE(editorInputs[0].existing);
  EXPECT_EQ(editorInputs[0].defaultPositionMs, 7000);
  EXPECT_EQ(editorInputs[0].maxEndMs, 30000);
  EXPECT_EQ(editorInputs[0].sourceId, QStringLiteral("primary"));
  ASSERT_EQ(saves.size(), 1);
  EXPECT_EQ(idsOf(saves[0]), (QStringList{"a", "c", "b"}));
  EXPECT_EQ(idsOf(sheet->entries()), (QStringList{"a", "c", "b"}));
  // The centre from 4000 to 6000 gives A 2.00 seconds; the notes name no members and add no line.
  EXPECT_EQ(sheet->cards().size(), 3);
  EXPECT_EQ(sheet->statisticsLines(),
            (QStringList{"A：C位 2.00秒；独唱 0.00秒；说唱 0.00秒；合唱 0.00秒；演唱去重 0.00秒；C位且演唱 0.00秒"}));
  EXPECT_FALSE(sheet->pending());
  EXPECT_TRUE(sheet->addButton()->isEnabled());
}

TEST_F(SheetTest, ACancelledEditorOrDeleteSavesNothing) {
  auto sheet = make({mark("a", K::note, 1000, 1000)});
  // editorAnswer is still empty, so this edit is cancelled and must not lead to a save.
  await(sheet->editEntry(sheet->entries()[0]));
  confirmAnswer = false;
  await(sheet->deleteEntry(sheet->entries()[0]));
  EXPECT_EQ(confirms, 1);
  EXPECT_TRUE(saves.isEmpty());
  confirmAnswer = true;
  // Deleting the last annotation still saves, with an empty list, or the stored one would stay.
  await(sheet->deleteEntry(sheet->entries()[0]));
  ASSERT_EQ(saves.size(), 1);
  EXPECT_TRUE(saves[0].isEmpty());
  EXPECT_TRUE(sheet->cards().isEmpty());
  EXPECT_FALSE(sheet->exportButton()->isEnabled());
  EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("annotation_empty")), nullptr);
}

TEST_F(SheetTest, AFailedSaveKeepsTheListPendingAndLocksTheChanges) {
  auto sheet = make({mark("a", K::note, 1000, 1000)});
  failSave = true;
  editorAnswer = mark("c", K::note, 500, 500);
  await(sheet->editEntry(std::nullopt));
  EXPECT_EQ(sheet->error(), QString::fromUtf8(kAnnotationSaveFailed));
  EXPECT_EQ(sheet->errorLabel()->text(), QString::fromUtf8(kAnnotationSaveFailed));
  ASSERT_TRUE(sheet->pending());
  // c starts at 500 and so was placed ahead of a before the save was tried.
  EXPECT_EQ(idsOf(*sheet->pending()), (QStringList{"c", "a"}));
  // The entries keep what was last saved; the new list is held as pending beside them.
  EXPECT_EQ(idsOf(sheet->entries()), (QStringList{"a"}));
  EXPECT_FALSE(sheet->saving());
  EXPECT_FALSE(sheet->addButton()->isEnabled());
  EXPECT_FALSE(sheet->exportButton()->isEnabled());
  // Done stays usable as the way out, although mayClose() refuses other ways of closing.
  EXPECT_TRUE(sheet->doneButton()->isEnabled());
  EXPECT_FALSE(sheet->mayClose());
  // Adding, editing, deleting and exporting stay refused until the sheet is opened again.
  failSave = false;
  await(sheet->editEntry(std::nullopt));
  await(sheet->deleteEntry(sheet->entries()[0]));
  await(sheet->exportCsv());
  // The one save is the failed attempt, recorded before it threw. Saving would work again by now,
  // so it is the pending list that holds the later calls back.
  EXPECT_EQ(saves.size(), 1);
  EXPECT_TRUE(exported.isEmpty());
}

TEST_F(SheetTest, WhileSavingNothingElseRunsAndTheSheetStaysOpen) {
  // A save that waits on a hand-moved clock.
  ManualPracticeClock clock;
  // Hands back the clock's own task and is no coroutine itself, so its reference to the clock is
  // used during the call alone.
  auto slow = [&clock](QList<PracticeAnnotation>) -> QCoro::Task<void> {
    return clock.sleepFor(std::chrono::milliseconds(1000));
  };
  // The last two callbacks, for seeking and saving a file, stay empty because the test goes no
  // further than commit().
  AnnotationSheet sheet(AnnotationSheetInput{{}, 10'000, 0, QStringLiteral("primary"), slow, {}, {}});
  // A QCoro task starts running at the call and goes on to its first suspension, so the sheet is
  // already saving before anything is awaited.
  QCoro::Task<void> commit = sheet.commit({mark("x", K::note, 0, 0)});
  EXPECT_TRUE(sheet.saving());
  EXPECT_FALSE(sheet.mayClose());
  EXPECT_FALSE(sheet.doneButton()->isEnabled());
  EXPECT_FALSE(sheet.addButton()->isEnabled());
  // The new list does not show until its save is through.
  EXPECT_TRUE(sheet.entries().isEmpty());
  // Has to come before the await: no one else moves this clock, so the save would never finish.
  clock.advance(std::chrono::milliseconds(1000));
  await(std::move(commit));
  EXPECT_FALSE(sheet.saving());
  EXPECT_TRUE(sheet.mayClose());
  EXPECT_TRUE(sheet.doneButton()->isEnabled());
  EXPECT_EQ(idsOf(sheet.entries()), (QStringList{"x"}));
}

TEST_F(SheetTest, ExportWritesTheBomAndTheCsvThroughTheSaveDialog) {
  auto sheet = make({mark("a", K::center, 0, 2000, "primary", {"A"}), mark("b", K::note, 3000, 3000)});
  await(sheet->exportCsv());
  ASSERT_EQ(exported.size(), 1);
  EXPECT_EQ(exported[0].first, QStringLiteral("vantelo-annotations.csv|text/csv"));
  EXPECT_EQ(exported[0].second, QByteArray("\xEF\xBB\xBF") + annotationsCsv(sheet->entries()).toUtf8());
  EXPECT_TRUE(sheet->error().isEmpty());
  // A cancelled dialog is no error: nothing more is recorded and no message appears.
  cancelExport = true;
  await(sheet->exportCsv());
  EXPECT_EQ(exported.size(), 1);
  EXPECT_TRUE(sheet->error().isEmpty());
  cancelExport = false;
  failExport = true;
  // A failed export shows its own message and, unlike a failed save, leaves nothing pending in the
  // list it came from.
  await(sheet->exportCsv());
  EXPECT_EQ(sheet->error(), QString::fromUtf8(kAnnotationExportFailed));
  EXPECT_EQ(sheet->entries().size(), 2);
}

TEST_F(SheetTest, TappingACardSeeksToItsStartAndCloses) {
  auto sheet = make({mark("a", K::note, 1000, 1000), mark("b", K::musicSection, 4200, 8000)});
  // Created before the click, since a spy counts just the signals sent after it was made.
  QSignalSpy closes(sheet.get(), &AnnotationSheet::closeRequested);
  // The sheet is given a size and shown so that its cards have real places for the mouse click.
  sheet->resize(600, 700);
  sheet->show();
  ASSERT_EQ(sheet->cards().size(), 2);
  QTest::mouseClick(sheet->cards()[1], Qt::LeftButton, {}, QPoint(20, 10));
  // The tap seeks first and asks to close afterwards, all after the click has returned, so the
  // test waits for the signal.
  ASSERT_TRUE(QTest::qWaitFor([&] { return closes.count() == 1; }, 2000));
  EXPECT_EQ(seeks, (QList<qint64>{4200}));
}

TEST_F(SheetTest, TheCardMenuEditsAndDeletesItsAnnotation) {
  auto sheet = make({mark("a", K::note, 1000, 1000), mark("b", K::note, 5000, 5000)});
  sheet->resize(600, 700);
  sheet->show();
  // Opens a card's menu with a click, waits until the menu exists as a child of the button, and
  // triggers the entry with the given text. An ASSERT in here leaves the lambda and not the test.
  const auto chooseInMenu = [&](int card, const QString& entry) {
    auto* button = sheet->cards()[card]->findChild<QToolButton*>(QStringLiteral("annotation_menu"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = button->findChild<QMenu*>()) != nullptr; }, 2000));
    QAction* action = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == entry) action = a;
    ASSERT_NE(action, nullptr) << entry.toStdString();
    action->trigger();
    // Triggering an action from code does not close a popup menu as a mouse click would, so it is
    // closed by hand.
    menu->close();
  };
  // Moves a from 1000 to 9000, behind b at 5000. Card 0 is then b, so the deletion below removes b
  // and leaves a.
  editorAnswer = mark("a", K::note, 9000, 9000);
  chooseInMenu(0, QStringLiteral("编辑"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return saves.size() == 1; }, 2000));
  ASSERT_EQ(editorInputs.size(), 1);
  EXPECT_EQ(editorInputs[0].existing->id(), QStringLiteral("a"));
  EXPECT_EQ(idsOf(sheet->entries()), (QStringList{"b", "a"}));
  chooseInMenu(0, QStringLiteral("删除"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return saves.size() == 2; }, 2000));
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(idsOf(sheet->entries()), (QStringList{"a"}));
}

// --- Opening and saving in the workspace ---

class AnnotationsInWorkspace : public AnglesTest {
 protected:
  // The base sets the pack up first. The angle's annotation stands between two of the main video,
  // so filtering by source has to skip over it.
  void SetUp() override {
    AnglesTest::SetUp();
    pack.annotations = {mark("p1", K::note, 1000, 1000), mark("s1", K::center, 2000, 3000, "angle_10", {"A"}),
                        mark("p2", K::movement, 4000, 5000)};
  }
  PracticeAnnotations& notes() { return *c->annotationsPart(); }
  // Replaces the sheet by one that keeps its input and ends at once. The tests then call the save
  // and seek callbacks themselves, and an `input` still empty afterwards means that no sheet was
  // opened.
  void captureSheet() {
    notes().setSheet([this](QWidget*, AnnotationSheetInput in) -> QCoro::Task<void> {
      input = std::move(in);
      return answerVoid();
    });
  }
  std::optional<AnnotationSheetInput> input;
};

TEST_F(AnnotationsInWorkspace, AnActiveAngleShowsItsOwnAndSavingKeepsTheOthers) {
  pack.activeAngleId = QStringLiteral("angle_10");
  open();
  captureSheet();
  primary->playing = true;
  primary->positionValue = std::chrono::milliseconds(2500);
  await(notes().openAnnotationSheet());
  ASSERT_TRUE(input);
  // Opening the sheet pauses the player; the place handed to the sheet is the one it had, 2500.
  EXPECT_FALSE(primary->isPlaying());
  EXPECT_EQ(input->sourceId, QStringLiteral("angle_10"));
  EXPECT_EQ(idsOf(input->annotations), (QStringList{"s1"}));
  EXPECT_EQ(input->positionMs, 2500);
  EXPECT_EQ(input->durationMs, durationMs);
  // The sheet knows the list of its own source alone. The save callback puts p1 and p2 back in
  // front of it, in the store and in the controller's copy.
  await(input->save({mark("s2", K::note, 100, 100, "angle_10"), mark("s1", K::center, 2000, 3000, "angle_10", {"A"})}));
  EXPECT_EQ(idsOf(store.byId(pack.id)->annotations), (QStringList{"p1", "p2", "s2", "s1"}));
  EXPECT_EQ(idsOf(c->pack()->annotations), (QStringList{"p1", "p2", "s2", "s1"}));
  // The seek action pauses and puts the primary at the given place.
  primary->playing = true;
  await(input->seek(4000));
  EXPECT_FALSE(primary->isPlaying());
  EXPECT_EQ(primary->positionValue, std::chrono::milliseconds(4000));
}

TEST_F(AnnotationsInWorkspace, TheMainVideoShowsThePrimarysAnnotations) {
  open();
  captureSheet();
  await(notes().openAnnotationSheet());
  ASSERT_TRUE(input);
  EXPECT_EQ(input->sourceId, QStringLiteral("primary"));
  EXPECT_EQ(idsOf(input->annotations), (QStringList{"p1", "p2"}));
  store.failWrites = true;
  // The callback passes the failure on, which is what lets the sheet keep its list pending.
  EXPECT_THROW(await(input->save({})), FileSystemError);
  // The list passed was empty, yet the controller's copy still holds p1, s1 and p2: it must not
  // run ahead of the store.
  EXPECT_EQ(c->pack()->annotations.size(), 3);
}

TEST_F(AnnotationsInWorkspace, TheSheetIsRefusedSilentlyWhileRecording) {
  // The probe is the part that reports a recording, so the workspace is opened with it.
  openWithProbe();
  captureSheet();
  probe->recording = true;
  primary->playing = true;
  await(notes().openAnnotationSheet());
  EXPECT_FALSE(input);
  EXPECT_FALSE(c->notice());
  // Recording goes on undisturbed: the primary is not paused.
  EXPECT_TRUE(primary->isPlaying());
}

TEST_F(AnnotationsInWorkspace, AnotherVideoOnThePrimaryRefusesTheSheet) {
  open();
  captureSheet();
  // The primary shows a video that is not the pack's current source.
  c->referenceSwitched(sidePath);
  // The annotations belong to the pack's current source, so with another video on the player their
  // times would refer to the wrong picture. The user is told, unlike in the recording case.
  await(notes().openAnnotationSheet());
  EXPECT_FALSE(input);
  ASSERT_TRUE(c->notice());
  EXPECT_EQ(*c->notice(), QStringLiteral("请先切回当前示范视频再添加标注"));
}

TEST_F(AnnotationsInWorkspace, ThePanelRefusesABackRequestWhileAFailedSaveIsPendingButClosesOnDone) {
  withScreen = true;
  open();
  auto* button = screen->findChild<VaActionButton*>(QStringLiteral("practice_annotations"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  AnnotationSheet* sheet = nullptr;
  // The click opens the sheet asynchronously, so both the sheet and the route around it are waited
  // for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = navigator.findChild<AnnotationSheet*>()) != nullptr; }, 2000));
  EXPECT_EQ(idsOf(sheet->entries()), (QStringList{"p1", "p2"}));
  ModalRoute* route = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (route = ModalRoute::of(sheet)) != nullptr; }, 2000));
  store.failWrites = true;
  // With writes failing, this leaves n1 pending, the state in which the sheet refuses to close.
  await(sheet->commit({mark("n1", K::note, 0, 0)}));
  ASSERT_TRUE(sheet->pending());
  // The route may be deleted once it has closed. The QPointer then turns null, and the wait at the
  // end accepts that as closed too.
  QPointer<ModalRoute> guard(route);
  // A back request asks the sheet first and is turned down while the failed list is pending.
  EXPECT_FALSE(route->maybeDismiss());
  EXPECT_FALSE(route->isClosed());
  // The stored pack is as it was.
  EXPECT_EQ(store.byId(pack.id)->annotations.size(), 3);
  // Done closes the route even so, giving up the pending list.
  QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !guard || guard->isClosed(); }, 2000));
}

}  // namespace
}  // namespace vantelo::test
