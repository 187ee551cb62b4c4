// The teacher's save merged with the journal as Zentrav left it: each row gives
// the records the grid was filled from, the file as it stands now, the grid's
// rows with the record each shows, and the journal that the save must write,
// compared byte for byte.
#include "labtest.h"
#include "records/journalmerge.h"
#include "records/records.h"

#include <QtTest>

#include <cstring>

using namespace records;
using labtest::student;

namespace {

// Zentrav's write-back of a returning student: a score, a verdict and marks.
TStudentRec tested(TStudentRec r, const char *score, int marks)
{
    r.Score.setText(score);
    r.Result.setText(words::kCredited);
    // Marks 1 through `marks` take the measured word; with `marks` 0 no mark changes, and marks
    // past `marks` keep the record's own bytes.
    for (int m = 1; m <= marks; ++m)
        r.mark(m).setText(words::kMarkMeasured);
    return r;
}

// What the grid gives for a record: every field through the cell text, over a
// buffer with other bytes behind the texts.
TStudentRec typed(const TStudentRec &shown, unsigned char fill)
{
    TStudentRec r;
    // The fill goes in first so that whatever lies behind each text differs from `shown`; only the
    // texts carry over, as a grid row would give them back.
    std::memset(&r, fill, sizeof r);
    r.Shifr.setText(shown.Shifr.text());
    r.FIO.setText(shown.FIO.text());
    r.Score.setText(shown.Score.text());
    r.Result.setText(shown.Result.text());
    // Marks are numbered from 1, so this covers all six.
    for (int m = 1; m <= 6; ++m)
        r.mark(m).setText(shown.mark(m).text());
    r.Done.setText(shown.Done.text());
    return r;
}

TStudentRec withName(TStudentRec r, const char *fio)
{
    r.FIO.setText(fio);
    return r;
}

TStudentRec withScore(TStudentRec r, const char *score)
{
    r.Score.setText(score);
    return r;
}

// `onto` with one field, whole (length and the bytes behind the text), from `from`.
template <std::size_t N>
TStudentRec take(TStudentRec onto, const TStudentRec &from, ShortString<N> TStudentRec::*field)
{
    // Assigning through the member pointer copies the whole ShortString, the length byte and every
    // byte behind the text, which is how the merge is expected to take a field the teacher
    // changed.
    onto.*field = from.*field;
    return onto;
}

using Recs = QList<TStudentRec>;
using Origins = QList<qint64>;

QByteArray bytesOfAll(const Recs &recs)
{
    // Raw bytes are joined rather than texts so that a comparison also catches differences in the
    // bytes behind the texts.
    QByteArray out;
    for (const TStudentRec &r : recs)
        out += labtest::bytesOf(r);
    return out;
}

std::vector<TStudentRec> vec(const Recs &r)
{
    return std::vector<TStudentRec>(r.begin(), r.end());
}

// A record that a write stopped in: `head`'s first `k` bytes, then `tail`'s.
TStudentRec cut(const TStudentRec &head, const TStudentRec &tail, std::size_t k)
{
    TStudentRec r;
    // The tail goes in whole first and the head's first k bytes over it. For example, cut(c9, c,
    // 45) is 45 bytes of c9 and the rest of c; the reverse order would leave only the tail.
    std::memcpy(&r, &tail, sizeof r);
    std::memcpy(&r, &head, k);
    return r;
}

} // namespace

class TestJournalMerge : public QObject {
    Q_OBJECT

private slots:
    void merge_data()
    {
        // base is what the grid was filled from and file is the journal now. rowBase gives, for
        // each grid row, its index in base or kNewRow. gridRow gives, for each expected record,
        // the grid row that shows it or kNewRow.
        QTest::addColumn<Recs>("base");
        QTest::addColumn<Recs>("file");
        QTest::addColumn<Recs>("grid");
        QTest::addColumn<Origins>("rowBase");
        QTest::addColumn<Recs>("expected");
        QTest::addColumn<Origins>("gridRow");

        const TStudentRec a = student("Иванов И.И.", "101", 0x11);
        const TStudentRec b = student("Петров П.П.", "102", 0x22);
        const TStudentRec c = student("Сидоров С.С.", "103", 0x33);
        const TStudentRec d = student("Новиков Н.Н.", "104", 0x44);
        const TStudentRec bTested = tested(b, "5", 3);
        const TStudentRec blank = student("", "", 0x55);
        const TStudentRec added = typed(student("Добавлен Д.Д.", "201", 0x66), 0x67);
        // kNewRow marks a grid row with no base record, or a merged record with no grid row.
        const qint64 n = kNewRow;

        // Rows typed over fill 0 differ from a, b and c behind their texts, yet the result is the
        // file's bytes: unchanged texts keep the file's record.
        QTest::newRow("nothing changed: the file's bytes")
            << Recs{a, b, c} << Recs{a, b, c} << Recs{typed(a, 0), typed(b, 0), typed(c, 0)} << Origins{0, 1, 2}
            << Recs{a, b, c} << Origins{0, 1, 2};
        const TStudentRec bRenamed = withName(typed(b, 0), "Петрова П.П.");
        // d came into the file after the grid was filled, so no row shows it; it follows the rows
        // with gridRow kNewRow, and b takes only the grid's FIO.
        QTest::newRow("a student appended meanwhile is kept behind the rows")
            << Recs{a, b} << Recs{a, b, d} << Recs{typed(a, 0), bRenamed} << Origins{0, 1}
            << Recs{a, take(b, bRenamed, &TStudentRec::FIO), d} << Origins{0, 1, n};
        // The file holds b's score and marks, the grid holds the teacher's new name; the result
        // carries both.
        QTest::newRow("a returning student's score and marks stay beside the teacher's edit")
            << Recs{a, b, c} << Recs{a, bTested, c} << Recs{typed(a, 0), bRenamed, typed(c, 0)} << Origins{0, 1, 2}
            << Recs{a, take(bTested, bRenamed, &TStudentRec::FIO), c} << Origins{0, 1, 2};
        const TStudentRec bRescored = withScore(typed(b, 0), "9");
        // Both sides changed Score ("5" in the file, "9" in the grid); the grid's value wins,
        // while the file's verdict and marks stay.
        QTest::newRow("the teacher's edit wins on the field both changed")
            << Recs{a, b} << Recs{a, bTested} << Recs{typed(a, 0), bRescored} << Origins{0, 1}
            << Recs{a, take(bTested, bRescored, &TStudentRec::Score)} << Origins{0, 1};
        // a was removed from the file and its row is unchanged, so it stays gone. The teacher
        // deleted b's row, and that removes b itself, not c, which now sits at b's old index 1.
        QTest::newRow("a deleted row takes its own record when the records moved")
            << Recs{a, b, c, d} << Recs{b, c, d} << Recs{typed(a, 0), typed(c, 0), typed(d, 0)} << Origins{0, 2, 3}
            << Recs{c, d} << Origins{1, 2};
        QTest::newRow("a deleted row with a student appended behind it")
            << Recs{a, b, c} << Recs{a, b, c, d} << Recs{typed(a, 0), typed(c, 0)} << Origins{0, 2}
            << Recs{a, c, d} << Origins{0, 1, n};
        QTest::newRow("added rows keep their place, appended students follow")
            << Recs{a, b} << Recs{a, b, d} << Recs{typed(a, 0), added, typed(b, 0)} << Origins{0, n, 1}
            << Recs{a, added, b, d} << Origins{0, 1, 2, n};
        const TStudentRec cRenamed = withName(typed(c, 0), "Сидорова С.С.");
        // The file holds only b. a's row is unchanged and stays removed, but the teacher renamed
        // c, so c returns, built from its base record with the grid's FIO.
        QTest::newRow("a record another program removed stays removed unless the teacher changed it")
            << Recs{a, b, c} << Recs{b} << Recs{typed(a, 0), typed(b, 0), cRenamed} << Origins{0, 1, 2}
            << Recs{b, take(c, cRenamed, &TStudentRec::FIO)} << Origins{1, 2};
        const TStudentRec k = student("Ким К.К.", "0123", 0x12);
        const TStudentRec kStored = tested(student("Ким К.К.", "123", 0x13), "7", 1);
        const TStudentRec kRenamed = withName(typed(k, 0), "Ким К.");
        // The row from "0123" finds the stored "123", which has the same value, although it now
        // stands last in the file; a and d follow.
        QTest::newRow("a moved record is found by its code's value")
            << Recs{k, a} << Recs{a, d, kStored} << Recs{kRenamed, typed(a, 0)} << Origins{0, 1}
            << Recs{take(kStored, kRenamed, &TStudentRec::FIO), a, d} << Origins{0, 1, n};
        const TStudentRec blankNamed = withName(typed(blank, 0), "Первый");
        // The blank rows are equal in name and code; each grid row must still take a record of its
        // own. The two blank rows take file records 0 and 1, and only the second takes the new
        // name.
        QTest::newRow("blank rows that moved are each found once")
            << Recs{a, blank, blank, b} << Recs{blank, blank, bTested} << Recs{typed(blank, 0), blankNamed, typed(b, 0)}
            << Origins{1, 2, 3} << Recs{blank, take(blank, blankNamed, &TStudentRec::FIO), bTested}
            << Origins{0, 1, 2};
        // With an empty base every row is new; d, which no row shows, follows it.
        QTest::newRow("rows of an empty journal are new, appended students follow")
            << Recs{} << Recs{d} << Recs{added} << Origins{n} << Recs{added, d} << Origins{0, n};
        // a's row is gone from the grid, so a is deleted; d, which the grid never showed, is kept.
        QTest::newRow("no rows left: only the appended students")
            << Recs{a} << Recs{a, d} << Recs{} << Origins{} << Recs{d} << Origins{n};
    }
    void merge()
    {
        QFETCH(Recs, base);
        QFETCH(Recs, file);
        QFETCH(Recs, grid);
        QFETCH(Origins, rowBase);
        QFETCH(Recs, expected);
        QFETCH(Origins, gridRow);
        const JournalMerge m = mergeJournal(vec(base), vec(file), vec(grid),
                                            std::vector<std::int64_t>(rowBase.begin(), rowBase.end()));
        QCOMPARE(bytesOfAll(Recs(m.records.begin(), m.records.end())), bytesOfAll(expected));
        QCOMPARE(Origins(m.gridRow.begin(), m.gridRow.end()), gridRow);
    }

    // A field the teacher left alone keeps the file's bytes, the length byte and
    // the bytes behind the text included; a changed field is the grid's, whole.
    void untouchedFieldsKeepTheFilesBytes()
    {
        TStudentRec stored = student("Иванов И.И.", "101", 0x11);
        // The FIO length goes beyond what the grid can show, so the grid's text cannot rebuild
        // these bytes.
        stored.FIO.length = 200; // shows 30 characters, as the grid holds them
        // The teacher leaves Done alone, so its length 255 must survive although the grid rebuilt
        // Done's text over fill 0x77.
        stored.Done.length = 255;
        const TStudentRec grid = withName(typed(stored, 0x77), "Иванов Иван");
        const JournalMerge m = mergeJournal({stored}, {stored}, {grid}, {0});
        QCOMPARE(m.records.size(), std::size_t(1));
        TStudentRec expected = stored;
        // Only FIO, the one changed field, comes from the grid record, including its 0x77 bytes
        // behind the text.
        std::memcpy(&expected.FIO, &grid.FIO, sizeof expected.FIO);
        QCOMPARE(labtest::bytesOf(m.records[0]), labtest::bytesOf(expected));
        QCOMPARE(m.records[0].Done.length, std::uint8_t(255));
    }

    // A save stopped in its in-place write and completed later, after
    // Zentrav wrote into the half-written journal: each row gives what the save
    // read (replaced), what it wrote with the origin of each record, and the
    // journal as it stands then.
    void interruptedSave_data()
    {
        // replaced is what the save read and saved is what it wrote. savedFrom gives, for each
        // saved record, its index in replaced or kNewRow. file is the journal as it stands now.
        QTest::addColumn<Recs>("replaced");
        QTest::addColumn<Recs>("saved");
        QTest::addColumn<Origins>("savedFrom");
        QTest::addColumn<Recs>("file");
        QTest::addColumn<Recs>("expected");

        const TStudentRec a = student("Иванов И.И.", "101", 0x11);
        const TStudentRec b = student("Петров П.П.", "102", 0x22);
        const TStudentRec c = student("Сидоров С.С.", "103", 0x33);
        const TStudentRec d = student("Новиков Н.Н.", "104", 0x44);
        const TStudentRec added = typed(student("Добавлен Д.Д.", "201", 0x66), 0x67);
        const TStudentRec bTested = tested(b, "5", 3);
        const TStudentRec cTested = tested(c, "6", 2);
        const TStudentRec c9 = take(c, withScore(typed(c, 0), "9"), &TStudentRec::Score);
        const TStudentRec cRenamed = take(c, withName(typed(c, 0), "Сидорова С.С."), &TStudentRec::FIO);
        TStudentRec zero;
        // An all-zero record stands for the place where the grown file had not yet been written.
        std::memset(&zero, 0, sizeof zero);
        const qint64 n = kNewRow;

        // The file is still exactly what the save read, so the result is the save as written.
        QTest::newRow("stopped before its in-place write, nothing since")
            << Recs{a, b, c} << Recs{a, b, c9} << Origins{0, 1, 2} << Recs{a, b, c} << Recs{a, b, c9};
        // Zentrav's write-back of b stays; record 2, cut 45 bytes into c9, is completed to c9.
        QTest::newRow("stopped inside a record, a returning student written back since")
            << Recs{a, b, c} << Recs{a, b, c9} << Origins{0, 1, 2} << Recs{a, bTested, cut(c9, c, 45)}
            << Recs{a, bTested, c9};
        // Deleting a moved each record down one place and stopped 40 bytes into record 1; c must
        // come out once, not twice.
        QTest::newRow("a delete stopped: the moved records once each")
            << Recs{a, b, c} << Recs{b, c} << Origins{1, 2} << Recs{b, cut(c, b, 40), c} << Recs{b, c};
        QTest::newRow("a delete stopped, a student registered since")
            << Recs{a, b, c} << Recs{b, c} << Origins{1, 2} << Recs{b, cut(c, b, 40), c, d} << Recs{b, c, d};
        // b was written back at its new place and c at its old one. Each keeps its write-back, and
        // c also keeps the teacher's new name.
        QTest::newRow("a delete stopped, written back at the new place and at the old one")
            << Recs{a, b, c} << Recs{b, cRenamed} << Origins{1, 2} << Recs{bTested, cut(cRenamed, b, 40), cTested, d}
            << Recs{bTested, take(cTested, cRenamed, &TStudentRec::FIO), d};
        // b's new place still held zeros when d was registered behind it; b goes there and d is
        // kept after it.
        QTest::newRow("an insert stopped where the file had only grown")
            << Recs{a, b} << Recs{a, added, b} << Origins{0, n, 1} << Recs{a, added, zero, d}
            << Recs{a, added, b, d};
        const TStudentRec addedTested = tested(added, "8", 1);
        QTest::newRow("the teacher's new row written back since")
            << Recs{a} << Recs{a, added} << Origins{0, n} << Recs{a, addedTested} << Recs{a, addedTested};
    }
    void interruptedSave()
    {
        QFETCH(Recs, replaced);
        QFETCH(Recs, saved);
        QFETCH(Origins, savedFrom);
        QFETCH(Recs, file);
        QFETCH(Recs, expected);
        const std::vector<TStudentRec> merged = mergeInterruptedSave(
            vec(replaced), vec(saved), std::vector<std::int64_t>(savedFrom.begin(), savedFrom.end()), vec(file));
        QCOMPARE(bytesOfAll(Recs(merged.begin(), merged.end())), bytesOfAll(expected));
    }

    // The save's record of the file that each merged record keeps.
    void fileRecordOfEachMergedRecord()
    {
        const TStudentRec a = student("Иванов И.И.", "101", 0x11);
        const TStudentRec b = student("Петров П.П.", "102", 0x22);
        const TStudentRec d = student("Новиков Н.Н.", "104", 0x44);
        const TStudentRec added = typed(student("Добавлен Д.Д.", "201", 0x66), 0x67);
        // b moved behind d, which Zentrav appended; the teacher added a row.
        const JournalMerge m = mergeJournal({a, b}, {a, d, b}, {typed(a, 0), added, typed(b, 0)}, {0, kNewRow, 1});
        QCOMPARE(bytesOfAll(Recs(m.records.begin(), m.records.end())), bytesOfAll(Recs{a, added, b, d}));
        // fileRecord gives, for each merged record, its index in the file: a 0, the added row
        // none, b 2, d 1.
        QCOMPARE(Origins(m.fileRecord.begin(), m.fileRecord.end()), (Origins{0, kNewRow, 2, 1}));
    }

    void changedFields_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<unsigned>("bit");
        // The field's index i gives the bit 1 << i: Mark1 at index 4 gives 16, Done at index 10
        // gives 1024.
        QTest::newRow("FIO") << 0 << 1u;
        QTest::newRow("Shifr") << 1 << 2u;
        QTest::newRow("Score") << 2 << 4u;
        QTest::newRow("Result") << 3 << 8u;
        QTest::newRow("Mark1") << 4 << 16u;
        QTest::newRow("Mark6") << 9 << 512u;
        QTest::newRow("Done") << 10 << 1024u;
    }
    void changedFields()
    {
        QFETCH(int, field);
        QFETCH(unsigned, bit);
        const TStudentRec a = student("Иванов И.И.", "101", 0x11);
        // Different bytes behind the texts alone count as no change.
        TStudentRec b = typed(a, 0x99); // other bytes behind every text: no change
        QCOMPARE(records::changedFields(a, b), 0u);
        switch (field) {
        case 0: b.FIO.setText("x"); break;
        case 1: b.Shifr.setText("x"); break;
        case 2: b.Score.setText("x"); break;
        case 3: b.Result.setText("x"); break;
        case 10: b.Done.setText("x"); break;
        // Indices 4 to 9 are marks 1 to 6.
        default: b.mark(field - 3).setText("x"); break;
        }
        QCOMPARE(records::changedFields(a, b), bit);
    }
};

QTEST_GUILESS_MAIN(TestJournalMerge)
#include "tst_journalmerge.moc"
