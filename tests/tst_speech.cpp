// The speech layer against the real speech-dispatcher, listened to on the null sink.

#include "support/audiorecorder.h"
#include "support/speechservice.h"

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

using namespace std::chrono_literals;
using Clock = AudioRecorder::Clock;

namespace {

const QString kSentence = QStringLiteral(
    "Once upon a time a little red car lived in a garage at the end of a long and winding road. ");

QString LongStory(int sentences = 12) {
    return kSentence.repeated(sentences);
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
        const QString text = kSentence.repeated(2);
        // How long the text sounds when it is read straight through.
        auto channel = NewChannel();
        auto start = AudioRecorder::Now();
        QVERIFY(channel->Speak(text));
        QVERIFY(WaitForSound(start));
        auto end = WaitForSilence(start, 800ms, 20s);
        QVERIFY(end);
        const double whole = recorder_.SoundSeconds(start, *end);

        channel = NewChannel();
        start = AudioRecorder::Now();
        QVERIFY(channel->Speak(text));
        const auto first = WaitForSound(start);
        QVERIFY(first);
        QVERIFY(WaitRecordedUntil(*first + 1500ms));

        const auto paused = AudioRecorder::Now();
        QVERIFY(channel->PauseEndOfWord());
        const auto silence = WaitForSilence(paused, 300ms);
        QVERIFY2(silence, "speech went on after the pause");
        QVERIFY2(Seconds(*silence - paused) < 0.5,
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
        end = WaitForSilence(continued, 800ms, 20s);
        QVERIFY(end);
        // Going on from the next word neither repeats what was read nor skips what was not.
        const double parts = recorder_.SoundSeconds(start, *end);
        QVERIFY2(
            qAbs(parts - whole) < 0.12 * whole,
            qPrintable(QStringLiteral("straight %1 s, with a pause %2 s").arg(whole).arg(parts)));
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

    // A story is handed over in short windows; the reading must sound like one text all the
    // same. Read straight through, it is compared with the same text spoken as one message.
    void windowsMakeNoGaps() {
        const QString text = QStringLiteral(
            "Once upon a time a little red car lived in a garage at the end of a long and winding "
            "road, and every morning it went out to see the world. It met a blue truck on the "
            "hill, who told it about the sea beyond the mountains and the ships that sail on it.");
        QProcess say;
        say.setStandardInputFile(QProcess::nullDevice());
        auto start = AudioRecorder::Now();
        say.start(QStringLiteral("spd-say"), {text});
        auto first = WaitForSound(start);
        QVERIFY2(first, "spd-say was not heard");
        auto end = WaitForSilence(*first, 1s, 40s);
        QVERIFY(end);
        QVERIFY(say.state() == QProcess::NotRunning || say.waitForFinished(5000));
        const Reading whole = Measure(*first, *end);

        auto channel = NewChannel();
        start = AudioRecorder::Now();
        QVERIFY(channel->Speak(text));
        first = WaitForSound(start);
        QVERIFY(first);
        end = WaitForSilence(*first, 1s, 40s);
        QVERIFY(end);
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
        // Each window ends with the synthesiser's pause at the end of a text (about a third of a
        // second); a window handed over late would add the daemon's start on top of it.
        QVERIFY2(windows.seconds < whole.seconds * 1.3, qPrintable(figures));
        QVERIFY2(windows.longestPauseMs < 750, qPrintable(figures));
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

QTEST_GUILESS_MAIN(SpeechTest)
#include "tst_speech.moc"
