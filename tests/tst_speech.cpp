// The speech layer against the real speech-dispatcher, listened to on the null sink, and the
// Pause/Continue button on it.

#include "support/audiorecorder.h"
#include "support/speechservice.h"
#include "support/testapp.h"

#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/speech.h"
#include "platform/speechtesting.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = AudioRecorder::Clock;

namespace {

const QString kSentence = QStringLiteral(
    "Once upon a time a little red car lived in a garage at the end of a long and winding road. ");

QString LongStory(int sentences = 12) {
    return kSentence.repeated(sentences);
}

// A story of sentences that are all different, so that any stretch of its reading stands at one
// place only; about 20 seconds long.
const QString kTale = QStringLiteral(
    "The little red car woke up early on a Monday morning. It drove past the baker, who waved "
    "with a long loaf of bread. At the river it met a green tractor pulling a cart of apples. "
    "They raced each other to the old stone bridge, laughing all the way. When the sun went down "
    "behind the hills, the car drove home and fell asleep in its garage.");

// What was heard, a block of 10 ms an entry: true where there was sound.
using Envelope = std::vector<bool>;
constexpr int kBlockMs = 10;

int Blocks(std::chrono::milliseconds span) {
    return static_cast<int>(span.count() / kBlockMs);
}

double SecondsOf(qsizetype blocks) {
    return static_cast<double>(blocks) * kBlockMs / 1000;
}

qsizetype SoundBlocks(const Envelope& envelope, qsizetype from = 0) {
    return std::count(envelope.begin() + std::min<qsizetype>(from, qsizetype(envelope.size())),
                      envelope.end(), true);
}

// The share of the blocks of `part` that differ from `whole` when it is laid over it at `offset`;
// a block beyond either end of `whole` differs.
double Differing(const Envelope& whole, const Envelope& part, qsizetype offset) {
    qsizetype differ = 0;
    for (qsizetype i = 0; i < qsizetype(part.size()); ++i) {
        const qsizetype at = offset + i;
        differ += at < 0 || at >= qsizetype(whole.size()) || whole[at] != part[i] ? 1 : 0;
    }
    return part.empty() ? 1 : double(differ) / double(part.size());
}

// Where `part` lies best over `whole`, starting between `from` and `to`.
struct Fit {
    qsizetype offset = 0;
    double differing = 1;
};

Fit BestFit(const Envelope& whole, const Envelope& part, qsizetype from, qsizetype to) {
    Fit best;
    for (qsizetype offset = from; offset <= to; ++offset) {
        const double differing = Differing(whole, part, offset);
        if (differing < best.differing) {
            best = {offset, differing};
        }
    }
    return best;
}

// The envelope with every stretch of silence cut to a tenth of a second at most: the pauses
// between sentences, and where the speech layer hands over its next piece of text, vary from one
// reading to the next; the sound of the words does not. `at` is where each block of the envelope
// went.
struct Words {
    Envelope blocks;
    std::vector<qsizetype> at;
};

Words WordsOf(const Envelope& envelope) {
    constexpr int kLongestGap = 10;
    Words words;
    int quiet = 0;
    for (const bool sound : envelope) {
        words.at.push_back(qsizetype(words.blocks.size()));
        quiet = sound ? 0 : quiet + 1;
        if (quiet <= kLongestGap) {
            words.blocks.push_back(sound);
        }
    }
    return words;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::shared_ptr<SpeechChannelMBS> NewChannel() {
    SpeechMBS speech;
    auto voice = speech.DefaultVoice();
    return voice ? voice->NewChannel() : nullptr;
}

// Points libspeechd at another address for as long as it lives.
class AddressOverride {
public:
    explicit AddressOverride(const QByteArray& address)
        : had_(qEnvironmentVariableIsSet("SPEECHD_ADDRESS")), old_(qgetenv("SPEECHD_ADDRESS")) {
        qputenv("SPEECHD_ADDRESS", address);
    }
    ~AddressOverride() {
        if (had_) {
            qputenv("SPEECHD_ADDRESS", old_);
        } else {
            qunsetenv("SPEECHD_ADDRESS");
        }
    }

private:
    bool had_;
    QByteArray old_;
};

}  // namespace

class SpeechTest : public QObject {
    Q_OBJECT

private:
    // The test listens to a daemon and sink of its own: other tests may be speaking on the
    // shared ones meanwhile.
    PrivateSpeechService service_;
    AudioRecorder recorder_{service_.Sink()};

    // The recorder's waits, with the bound that most of these tests need.
    std::optional<Clock::time_point> WaitForSound(Clock::time_point after,
                                                  std::chrono::milliseconds timeout = 3s) {
        return recorder_.WaitForSound(after, timeout);
    }
    std::optional<Clock::time_point> WaitForSilence(Clock::time_point after,
                                                    std::chrono::milliseconds span,
                                                    std::chrono::milliseconds timeout = 3s) {
        return recorder_.WaitForSilence(after, span, timeout);
    }
    [[nodiscard]] bool WaitRecordedUntil(Clock::time_point until) {
        return recorder_.WaitRecordedUntil(until);
    }

    // The tale read straight through on a channel of its own, from its first sound to the silence
    // after its last: what the readings that are paused and continued are laid over. It is read
    // once, by the first test that needs it; empty when it was not heard.
    const Envelope& StraightTale() {
        if (straightTale_.empty()) {
            auto channel = NewChannel();
            const auto start = AudioRecorder::Now();
            if (channel && channel->Speak(kTale)) {
                const auto first = WaitForSound(start);
                const auto end = first ? WaitForSilence(*first, 1s, 40s) : std::nullopt;
                if (end) {
                    straightTale_ = recorder_.Envelope(*first, *end);
                }
            }
        }
        return straightTale_;
    }
    Envelope straightTale_;

    // A channel of its own reading the tale, and the time of its first sound, four seconds into
    // the reading; empty when it was not heard.
    struct TaleReading {
        std::shared_ptr<SpeechChannelMBS> channel;
        Clock::time_point first;
    };
    std::optional<TaleReading> ReadTheTale() {
        auto channel = NewChannel();
        const auto start = AudioRecorder::Now();
        if (!channel || !channel->Speak(kTale)) {
            return std::nullopt;
        }
        const auto first = WaitForSound(start);
        if (!first || !WaitRecordedUntil(*first + 4s)) {
            return std::nullopt;
        }
        return TaleReading{std::move(channel), *first};
    }

    // Lays a reading that was paused at `stopped` and went on at `resumed` over the straight
    // reading: what it shows of the words around the break, or empty when what followed the
    // break began within `tolerance` of the word after the one where it stopped, and nothing was
    // said twice.
    [[nodiscard]] QString BreakMismatch(const Envelope& straight, Clock::time_point first,
                                        Clock::time_point stopped, Clock::time_point resumed,
                                        Clock::time_point end,
                                        std::chrono::milliseconds tolerance) const {
        const Envelope before = recorder_.Envelope(first, stopped);
        const Envelope after = recorder_.Envelope(resumed, end);
        const Words tale = WordsOf(straight);
        const Words said = WordsOf(before);
        const Words rest = WordsOf(after);
        // The last words before the break and the first two seconds after it, each laid where it
        // fits best within three seconds of where it should lie in the straight reading. (The
        // two readings need not match further away: now and then a reading takes a moment
        // longer where one piece of text is handed over after another.)
        const auto near = [&](const Envelope& part, qsizetype expected) {
            return BestFit(tale.blocks, part, expected - Blocks(3s), expected + Blocks(3s));
        };
        const qsizetype tailSize = std::min<qsizetype>(said.blocks.size(), Blocks(1500ms));
        const Envelope tail(said.blocks.end() - tailSize, said.blocks.end());
        const qsizetype expectedStop = tale.at[std::min(before.size(), straight.size() - 1)];
        const Fit stopFit = near(tail, expectedStop - tailSize);
        // The sound stopped at the end of a word; the next one follows in the straight reading.
        qsizetype next = stopFit.offset + tailSize;
        while (next < qsizetype(tale.blocks.size()) && !tale.blocks[next]) {
            ++next;
        }
        const Envelope opening(
            rest.blocks.begin(),
            rest.blocks.begin() + std::min<qsizetype>(rest.blocks.size(), Blocks(2s)));
        const Fit resume = near(opening, next);
        const qsizetype heard = SoundBlocks(before) + SoundBlocks(after);
        const QString figures =
            QStringLiteral(
                "before the break the reading stops at %1 s of the straight reading, with %2% "
                "differing; after it, it takes up %3 s from the next word, with %4% differing; "
                "%5 s of sound in all, %6 s when read straight through")
                .arg(SecondsOf(stopFit.offset + tailSize))
                .arg(qRound(stopFit.differing * 100))
                .arg(SecondsOf(resume.offset - next))
                .arg(qRound(resume.differing * 100))
                .arg(SecondsOf(heard))
                .arg(SecondsOf(SoundBlocks(straight)));
        qInfo("%s", qPrintable(figures));
        const bool sameTale = stopFit.differing < 0.15 && resume.differing < 0.15;
        const bool inPlace = qAbs(resume.offset - next) <= Blocks(tolerance);
        // The rest once: not a second voice, not the story again. (Each piece of text handed
        // over afresh may add a few tenths of a second.)
        const bool once = qAbs(heard - SoundBlocks(straight)) <= Blocks(2s);
        return sameTale && inPlace && once ? QString() : figures;
    }

    struct Reading {
        double seconds = 0;
        int longestPauseMs = 0;
        int longPauses = 0;
    };
    // The pauses of a reading from its first sound to the start of the silence after it.
    [[nodiscard]] Reading Measure(Clock::time_point first, Clock::time_point end) const {
        Reading reading;
        reading.seconds = Seconds(end - first);
        int quiet = 0;
        for (auto at = first; at < end; at += 10ms) {
            if (recorder_.SoundSeconds(at, at + 10ms) > 0) {
                reading.longestPauseMs = std::max(reading.longestPauseMs, quiet);
                reading.longPauses += quiet > 300 ? 1 : 0;
                quiet = 0;
            } else {
                quiet += 10;
            }
        }
        return reading;
    }

private slots:
    void initTestCase() {
        SpeechTesting::UseSystem();
        {
            SpeechMBS shared;
            QVERIFY2(shared.Available(),
                     "speech-dispatcher is not reachable: run the tests "
                     "with scripts/speech-services.sh");
            QVERIFY2(shared.DefaultVoice(), "speech-dispatcher has no output module");
        }
        QVERIFY2(service_.Start(), qPrintable(service_.ErrorString()));
        QVERIFY2(recorder_.Start(), qPrintable(recorder_.ErrorString()));
        // The first speech of a fresh daemon also starts its output module and sound stream.
        auto channel = NewChannel();
        QVERIFY(channel);
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak("Ready."));
        QVERIFY(WaitForSound(start, 10s));
    }

    // Each test begins in quiet, so that what it hears is its own doing.
    void init() { QVERIFY(WaitForSilence(AudioRecorder::Now(), 400ms, 15s)); }

    // Each text ends with a plain sentence (about 4 s of sound): a text that broke the markup or
    // choked the synthesiser would not be read to it.
    void speaksTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("soundSeconds");  // at least this much sound in the first 7 s
        const QString tail = kSentence;
        QTest::newRow("plain") << tail << 3.3;
        QTest::newRow("XML specials")
            << QStringLiteral("Tom & Jerry <said> \"hello\" & 'bye', 5 > 3 </speak> &amp; ]]> ") +
                   tail
            << 3.6;
        QTest::newRow("control characters and a lone surrogate")
            << QStringLiteral("Page one.\f\x01Page\x1b two\x1a, a lone ") + QChar(0xD800) +
                   QStringLiteral(" half. ") + tail
            << 3.6;
        QTest::newRow("accented words")
            << QStringLiteral("Café, naïve façade, € 5. ") + tail << 3.6;
        QTest::newRow("a whole book (5 MB)") << LongStory(57000) << 3.3;
    }
    void speaksTheText() {
        QFETCH(QString, text);
        QFETCH(double, soundSeconds);
        auto channel = NewChannel();
        QVERIFY(channel);
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(text));
        QVERIFY(Seconds(AudioRecorder::Now() - start) < 0.2);  // returns at once
        const auto first = WaitForSound(start);
        QVERIFY2(first, "nothing was heard");
        QVERIFY2(Seconds(*first - start) < 1.0,
                 qPrintable(QString::number(Seconds(*first - start))));
        const auto until = *first + 7s;
        QVERIFY(WaitRecordedUntil(until));
        const double heard = recorder_.SoundSeconds(start, until);
        QVERIFY2(heard > soundSeconds, qPrintable(QString::number(heard)));
    }

    void channelKeepsItsOwnCopy() {
        auto channel = NewChannel();
        QString text = kSentence;
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(text));
        text.fill(QLatin1Char('x'));
        text.clear();
        QVERIFY(WaitForSound(start));
        const auto end = WaitForSilence(start, 700ms, 15s);
        QVERIFY(end);
        QVERIFY(recorder_.SoundSeconds(start, *end) > 2.0);
    }

    void newTextReplacesTheOld() {
        auto channel = NewChannel();
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(LongStory()));
        QVERIFY(WaitForSound(start));
        const auto replaced = AudioRecorder::Now();
        QVERIFY(channel->Speak("Stop."));
        const auto end = WaitForSilence(replaced, 700ms, 5s);
        QVERIFY2(end, "the old text went on");
        QVERIFY(Seconds(*end - replaced) < 1.5);
        QVERIFY(recorder_.SoundSeconds(replaced + 200ms, *end) > 0.1);  // "Stop." was said
    }

    void pauseStopsAtWordEndAndContinueGoesOn() {
        const Envelope& straight = StraightTale();
        QVERIFY2(!straight.empty(), "the tale was not heard read straight through");

        const auto reading = ReadTheTale();
        QVERIFY2(reading, "the tale was not heard");
        const auto& [channel, first] = *reading;

        const auto paused = AudioRecorder::Now();
        QVERIFY(channel->PauseEndOfWord());
        const auto silence = WaitForSilence(paused, 300ms);
        QVERIFY2(silence, "speech went on after the pause");
        // The word being read is finished first, which for a long word before a comma takes
        // over half a second.
        QVERIFY2(Seconds(*silence - paused) < 1.0,
                 qPrintable(QString::number(Seconds(*silence - paused))));
        QVERIFY(WaitRecordedUntil(*silence + 1500ms));
        QVERIFY2(recorder_.SilentBetween(*silence, *silence + 1500ms), "the pause did not hold");
        QVERIFY(channel->PauseEndOfWord());  // pausing a paused channel is no error

        const auto continued = AudioRecorder::Now();
        QVERIFY(channel->ContinueSpeech());
        const auto again = WaitForSound(continued);
        QVERIFY(again);
        QVERIFY2(Seconds(*again - continued) < 0.5,
                 qPrintable(QString::number(Seconds(*again - continued))));
        const auto end = WaitForSilence(*again, 1s, 40s);
        QVERIFY(end);
        // Going on from the next word neither repeats what was read nor skips what was not.
        const QString mismatch = BreakMismatch(straight, first, *silence, *again, *end, 300ms);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Continue pressed while the channel is still on its way to the end of the word: the pause
    // is called off, and the reading goes on as if neither had been pressed.
    void continueBeforeThePauseHasLanded() {
        const Envelope& straight = StraightTale();
        QVERIFY2(!straight.empty(), "the tale was not heard read straight through");

        const auto reading = ReadTheTale();
        QVERIFY2(reading, "the tale was not heard");
        const auto& [channel, first] = *reading;
        QVERIFY(channel->PauseEndOfWord());
        QVERIFY(channel->ContinueSpeech());
        const auto end = WaitForSilence(first, 1s, 40s);
        QVERIFY(end);

        const Envelope heard = recorder_.Envelope(first, *end);
        const QString figures =
            QStringLiteral("straight: %1 s long, %2 s of sound; paused and continued: %3 s, %4 s")
                .arg(SecondsOf(qsizetype(straight.size())))
                .arg(SecondsOf(SoundBlocks(straight)))
                .arg(SecondsOf(qsizetype(heard.size())))
                .arg(SecondsOf(SoundBlocks(heard)));
        qInfo("%s", qPrintable(figures));
        // Read to its end, and only once: a reading that stayed paused would stop short of it, a
        // second voice or words said again would add to its sound. (A pause that landed at once
        // adds a moment of silence and the start of the next word said afresh.)
        QVERIFY2(qAbs(qsizetype(heard.size()) - qsizetype(straight.size())) <= Blocks(1s),
                 qPrintable(figures));
        QVERIFY2(qAbs(SoundBlocks(heard) - SoundBlocks(straight)) <= Blocks(500ms),
                 qPrintable(figures));
    }

    // A person pressing Pause/Continue ten or eleven times in two seconds: the reading ends up
    // as the caption says, one reading, which goes on to the end of the story once continued.
    void pauseAndContinueAtAPersonsPace_data() {
        QTest::addColumn<int>("presses");
        QTest::newRow("ten presses leave it reading") << 10;
        QTest::newRow("eleven presses leave it paused") << 11;
    }
    void pauseAndContinueAtAPersonsPace() {
        QFETCH(int, presses);
        const Envelope& straight = StraightTale();
        QVERIFY2(!straight.empty(), "the tale was not heard read straight through");

        const auto launched = AudioRecorder::Now();
        RunningApp app(RunningApp::Speech::Real, [](const TestHome& home) {
            home.WriteFile(QStringLiteral("Documents/VizovUrez Bookshelf/Tale.txt"),
                           kTale.toUtf8());
        });
        const auto greeting = WaitForSound(launched, 10s);
        QVERIFY2(greeting && WaitForSilence(*greeting, 500ms, 10s), "no greeting to its end");
        const auto clicked = AudioRecorder::Now();
        QVERIFY(ClickTitle(QStringLiteral("Tale")));
        const auto first = WaitForSound(clicked);
        QVERIFY2(first, "the tale was not read");
        QVERIFY(WaitRecordedUntil(*first + 2s));

        for (int press = 0; press < presses; ++press) {
            if (press > 0) {
                QTest::qWait(200);  // a person's pace, not a wait for anything
            }
            QTest::mouseClick(&GUI().Canvas3(), Qt::LeftButton);
        }
        const auto pressed = AudioRecorder::Now();
        const bool reading = presses % 2 == 0;
        QCOMPARE(GUI().PauseContinue().Text(),
                 reading ? QStringLiteral("Pause") : QStringLiteral("Continue"));
        auto goesOn = pressed;
        if (reading) {
            QVERIFY(WaitRecordedUntil(pressed + 2s));
            const auto gap = recorder_.SilenceAfter(pressed + 500ms, 900ms);
            QVERIFY2(!gap || *gap > pressed + 2s, "the caption says Pause, but it is silent");
        } else {
            const auto silence = WaitForSilence(pressed, 300ms);
            // The pause lands at the end of the word being said, which with a comma after it
            // can take over half a second; a reading that goes on takes longer than the bound.
            QVERIFY2(silence, "the caption says Continue, but the reading goes on");
            QVERIFY2(*silence - pressed < 1s,
                     qPrintable(QStringLiteral("the caption says Continue, but the reading went "
                                               "on for %1 s")
                                    .arg(Seconds(*silence - pressed))));
            QVERIFY(WaitRecordedUntil(*silence + 1500ms));
            QVERIFY2(recorder_.SilentBetween(*silence, *silence + 1500ms),
                     "the caption says Continue, but the reading went on by itself");
            goesOn = AudioRecorder::Now();
            QTest::mouseClick(&GUI().Canvas3(), Qt::LeftButton);
            QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
            QVERIFY2(WaitForSound(goesOn), "Continue did not go on");
        }
        const auto end = WaitForSilence(goesOn, 1s, 40s);
        QVERIFY2(end, "the reading did not end");

        // Each press may add a few tenths of a second, where the next word is said afresh; a
        // second voice, or the story said again, would add several seconds.
        const qsizetype heard = SoundBlocks(recorder_.Envelope(*first, *end));
        const QString figures = QStringLiteral("%1 s of sound, %2 s when read straight through")
                                    .arg(SecondsOf(heard))
                                    .arg(SecondsOf(SoundBlocks(straight)));
        qInfo("%s", qPrintable(figures));
        QVERIFY2(qAbs(heard - SoundBlocks(straight)) <= Blocks(2s), qPrintable(figures));
        QVERIFY(MessageBoxes::Shown().isEmpty());
    }

    // Text that has no word end for thousands of letters: a long address, or a language written
    // without spaces.
    void pauseStopsWithinASecondWhateverTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("4,000 letters without a space")
            << QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(154);
        QTest::newRow("Chinese") << QStringLiteral("\u4ECE\u524D\u6709\u5EA7\u5C71").repeated(200);
        QTest::newRow("Thai")
            << QStringLiteral("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35").repeated(200);
    }
    void pauseStopsWithinASecondWhateverTheText() {
        QFETCH(QString, text);
        auto channel = NewChannel();
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(text));
        const auto first = WaitForSound(start);
        QVERIFY2(first, "nothing was heard");
        QVERIFY(WaitRecordedUntil(*first + 2s));

        const auto paused = AudioRecorder::Now();
        QVERIFY(channel->PauseEndOfWord());
        const auto silence = WaitForSilence(paused, 400ms, 10s);
        QVERIFY2(silence, "speech went on after the pause");
        QVERIFY2(
            *silence - paused < 1s,
            qPrintable(
                QStringLiteral("silent %1 s after the pause").arg(Seconds(*silence - paused))));
        QVERIFY(WaitRecordedUntil(*silence + 1500ms));
        QVERIFY2(recorder_.SilentBetween(*silence, *silence + 1500ms), "the pause did not hold");

        const auto continued = AudioRecorder::Now();
        QVERIFY(channel->ContinueSpeech());
        const auto again = WaitForSound(continued);
        QVERIFY2(again, "Continue did not go on");
        QVERIFY2(*again - continued < 1s, qPrintable(QString::number(Seconds(*again - continued))));
    }

    // A handler that keeps the user-interface thread busy does not hold the pause up. (The
    // thread is kept for less than the two seconds of sound that the recorder's pipe holds.)
    void pauseDoesNotWaitForTheBusyThread() {
        auto channel = NewChannel();
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(LongStory()));
        const auto first = WaitForSound(start);
        QVERIFY(first);
        QVERIFY(WaitRecordedUntil(*first + 1500ms));

        const auto paused = AudioRecorder::Now();
        QVERIFY(channel->PauseEndOfWord());
        std::this_thread::sleep_for(1800ms);  // the busy handler
        const auto silence = WaitForSilence(paused, 300ms);
        QVERIFY2(silence, "speech went on after the pause");
        QVERIFY2(
            *silence - paused < 500ms,
            qPrintable(
                QStringLiteral("silent %1 s after the pause").arg(Seconds(*silence - paused))));
        QVERIFY(WaitRecordedUntil(paused + 2500ms));
        QVERIFY2(recorder_.SilentBetween(*silence, paused + 2500ms), "the pause did not hold");
    }

    // A story is handed over in windows; the reading must sound like one text all the same. Read
    // straight through, it is compared with the same text spoken by spd-say as one message: a
    // long pause comes only where a sentence ends, and the reading takes no longer.
    void windowsMakeNoGaps() {
        const QString text = QStringLiteral(
            "Once upon a time a little red car lived in a garage at the end of a long and winding "
            "road, and every morning it went out to see the world. It met a blue truck on the "
            "hill, who told it about the sea beyond the mountains and the ships that sail on it. "
            "The car had never seen the sea, so it drove on, over the hills and through the "
            "woods, until the road ran down to the shore. There it stopped, and it looked.");
        const int sentenceEnds = 3;  // inside the text: the last one ends the reading
        QProcess say;
        say.setStandardInputFile(QProcess::nullDevice());
        auto start = AudioRecorder::Now();
        say.start(QStringLiteral("spd-say"), {text});
        auto first = WaitForSound(start);
        QVERIFY2(first, "spd-say was not heard");
        auto end = WaitForSilence(*first, 1s, 60s);
        QVERIFY2(end, "spd-say did not end");
        QVERIFY(say.state() == QProcess::NotRunning || say.waitForFinished(5000));
        const Reading whole = Measure(*first, *end);

        auto channel = NewChannel();
        start = AudioRecorder::Now();
        QVERIFY(channel->Speak(text));
        first = WaitForSound(start);
        QVERIFY2(first, "the channel was not heard");
        end = WaitForSilence(*first, 1s, 60s);
        QVERIFY2(end, "the reading did not end");
        const Reading windows = Measure(*first, *end);
        const QString figures =
            QStringLiteral(
                "as one message %1 s, longest pause %2 ms, %3 pauses over 300 ms; "
                "in windows %4 s, longest pause %5 ms, %6 pauses over 300 ms")
                .arg(whole.seconds, 0, 'f', 1)
                .arg(whole.longestPauseMs)
                .arg(whole.longPauses)
                .arg(windows.seconds, 0, 'f', 1)
                .arg(windows.longestPauseMs)
                .arg(windows.longPauses);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(windows.longPauses <= std::max(whole.longPauses, sentenceEnds),
                 qPrintable(figures));
        QVERIFY2(windows.longestPauseMs < whole.longestPauseMs + 200, qPrintable(figures));
        QVERIFY2(windows.seconds < whole.seconds * 1.1, qPrintable(figures));
    }

    void pauseAndContinueOnASilentChannel() {
        auto channel = NewChannel();
        QVERIFY(channel->PauseEndOfWord());
        QVERIFY(channel->ContinueSpeech());
        QVERIFY(channel->ContinueSpeech());
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak("Hello."));
        QVERIFY(WaitForSound(start));
        QVERIFY(WaitForSilence(start, 500ms));
        // Read to its end: pausing and going on say nothing more.
        const auto after = AudioRecorder::Now();
        QVERIFY(channel->PauseEndOfWord());
        QVERIFY(channel->ContinueSpeech());
        QVERIFY(WaitRecordedUntil(after + 800ms));
        QVERIFY(recorder_.SilentBetween(after, after + 800ms));
    }

    void releaseIsSilentAtOnce_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("speaking") << false;
        QTest::newRow("paused") << true;
    }
    void releaseIsSilentAtOnce() {
        QFETCH(bool, paused);
        auto channel = NewChannel();
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(LongStory()));
        QVERIFY(WaitForSound(start));
        if (paused) {
            QVERIFY(channel->PauseEndOfWord());
            QVERIFY(WaitForSilence(start, 300ms));
        }
        const auto released = AudioRecorder::Now();
        channel.reset();
        const auto silence = WaitForSilence(released, 300ms);
        QVERIFY(silence);
        QVERIFY2(Seconds(*silence - released) < 0.3,
                 qPrintable(QString::number(Seconds(*silence - released))));
        QVERIFY(WaitRecordedUntil(*silence + 1s));
        QVERIFY(recorder_.SilentBetween(*silence, *silence + 1s));
    }

    void oneChannelLeavesAnotherAlone() {
        auto reading = NewChannel();
        const auto start = AudioRecorder::Now();
        QVERIFY(reading->Speak(LongStory()));
        QVERIFY(WaitForSound(start));
        {
            auto other = NewChannel();
            QVERIFY(other->PauseEndOfWord());
        }
        const auto after = AudioRecorder::Now();
        QVERIFY(WaitRecordedUntil(after + 2500ms));
        const auto gap = recorder_.SilenceAfter(after, 900ms);
        QVERIFY2(!gap || *gap > after + 2500ms, "the reading stopped");
    }

    void systemInterruptCutsOffOnlyItsOwnSpeech() {
        const auto start = AudioRecorder::Now();
        SpeakSystem(LongStory(3), false);
        QVERIFY(WaitForSound(start));
        const auto interrupted = AudioRecorder::Now();
        SpeakSystem(" ", true);
        const auto silence = WaitForSilence(interrupted, 300ms);
        QVERIFY2(silence, "the system speech went on");
        QVERIFY(Seconds(*silence - interrupted) < 0.5);
    }

    void systemSpeechNeverEndsAStory() {
        auto channel = NewChannel();
        const auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(LongStory()));
        QVERIFY(WaitForSound(start));
        const auto after = AudioRecorder::Now();
        SpeakSystem(" ", true);
        SpeakSystem("May I tell you a story?", false);
        SpeakSystem(" ", true);
        QVERIFY(WaitRecordedUntil(after + 3s));
        const auto gap = recorder_.SilenceAfter(after, 900ms);
        QVERIFY2(!gap || *gap > after + 3s, "the story stopped");
    }

    void unreachableServiceIsUnavailable() {
        QTemporaryDir nowhere;
        AddressOverride address("unix_socket:" + nowhere.filePath("none.sock").toUtf8());
        QElapsedTimer timer;
        timer.start();
        {
            SpeechMBS speech;
            QVERIFY(!speech.Available());
            QVERIFY(!speech.DefaultVoice());
        }
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
        timer.restart();
        SpeakSystem("Nobody hears this.", false);
        SpeakSystem(" ", true);
        QVERIFY(timer.elapsed() < 5000);
    }

    void lostServiceFailsAndComesBack() {
        auto channel = NewChannel();
        QVERIFY(channel);
        auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(LongStory()));
        QVERIFY(WaitForSound(start));

        service_.Kill();
        QVERIFY(WaitForSilence(AudioRecorder::Now(), 300ms));
        QVERIFY(!channel->PauseEndOfWord());
        QVERIFY(!channel->ContinueSpeech());
        QVERIFY(!channel->Speak("Anyone there?"));
        QElapsedTimer timer;
        timer.start();
        {
            SpeechMBS speech;
            QVERIFY(!speech.Available());
            QVERIFY(!speech.DefaultVoice());
        }
        QVERIFY(timer.elapsed() < 2500);
        channel.reset();

        QVERIFY2(service_.Start(), qPrintable(service_.ErrorString()));
        channel = NewChannel();
        QVERIFY(channel);
        start = AudioRecorder::Now();
        QVERIFY(channel->Speak("I am back."));
        QVERIFY(WaitForSound(start, 10s));
    }
};

QTEST_MAIN(SpeechTest)
#include "tst_speech.moc"
