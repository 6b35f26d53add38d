// Measures the speech layer against speech-dispatcher, listening on the null sink:
//   scripts/speech-services.sh build/bench/fabulor_bench_speech [rounds]
// Every figure is the median of its rounds; the two sides of a comparison take turns, so that
// a change in the machine's load falls on both.

#include "support/audiorecorder.h"

#include "platform/speech.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using Clock = AudioRecorder::Clock;

namespace {

const QString kTitleText = QStringLiteral("The moon is round.");
const QString kSentence = QStringLiteral(
    "Once upon a time a little red car lived in a garage at the end of a long and winding road. ");

// Points at the recorder that lives in main. It has to be set before any helper below runs,
// because they dereference it without a check.
AudioRecorder* recorder = nullptr;
QString rows;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Polls until the recorder has heard something after start, then subtracts start from the
// recorder's own time point. The figure therefore does not include the delay until the poll
// noticed the sound. A timeout gives nullopt, which Figures counts as a failure.
std::optional<double> SoundAfter(Clock::time_point start, std::chrono::milliseconds timeout = 5s) {
    if (!QTest::qWaitFor([&] { return recorder->FirstSoundAfter(start).has_value(); },
                         static_cast<int>(timeout.count()))) {
        return std::nullopt;
    }
    return Ms(*recorder->FirstSoundAfter(start) - start);
}

std::optional<double> SilenceAfter(Clock::time_point start, std::chrono::milliseconds span = 300ms,
                                   std::chrono::milliseconds timeout = 5s) {
    if (!QTest::qWaitFor([&] { return recorder->SilenceAfter(start, span).has_value(); },
                         static_cast<int>(timeout.count()))) {
        return std::nullopt;
    }
    return Ms(*recorder->SilenceAfter(start, span) - start);
}

// Waits for 400 ms of silence, so that the tail of earlier speech is not taken for the first sound
// of the next measurement. The result is dropped: after a minute of unbroken sound the caller
// simply goes on.
void Quiet() {
    const auto from = Clock::now();
    (void)QTest::qWaitFor([&] { return recorder->SilenceAfter(from, 400ms).has_value(); }, 60000);
}

// What the main window does on a title click: new speech objects, then the story.
std::shared_ptr<SpeechChannelMBS> Click(const QString& story) {
    // Only the channel leaves this function; speech and voice are destroyed on return. Without a
    // default voice the result is null.
    SpeechMBS speech;
    auto voice = speech.DefaultVoice();
    auto channel = voice ? voice->NewChannel() : nullptr;
    if (channel) {
        channel->Speak(story);
    }
    return channel;
}

std::optional<double> ClickToAudio(const QString& story) {
    Quiet();
    // The clock starts before the speech objects are made, so their creation counts towards the
    // figure. The channel is held until the sound is heard or the wait times out.
    const auto start = Clock::now();
    auto channel = Click(story);
    const auto heard = SoundAfter(start);
    channel.reset();
    return heard;
}

std::optional<double> SpdSayToAudio(const QString& text) {
    Quiet();
    QProcess say;
    // With the null device as its input, the child cannot read from the benchmark's own standard
    // input.
    say.setStandardInputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    // The figure includes the start of the spd-say process, as start was taken just before it.
    say.start(QStringLiteral("spd-say"), {text});
    const auto heard = SoundAfter(start);
    say.waitForFinished(5000);
    // Cuts off what is left of the message, so that the next Quiet need not wait for its end.
    QProcess::execute(QStringLiteral("spd-say"), {QStringLiteral("--cancel")});
    return heard;
}

// Keeps timeouts apart from the measured values, so that a round without a result cannot shift the
// median.
struct Figures {
    std::vector<double> values;
    int failures = 0;
    void Add(std::optional<double> value) {
        if (value) {
            values.push_back(*value);
        } else {
            ++failures;
        }
    }
    // Sorts a copy, leaving the values in the order of the rounds. Seven values give the one at
    // index 3; an even count gives the upper of the middle two, so 10, 20, 30, 40 gives 30. An
    // empty set returns -1 instead of indexing past the end.
    [[nodiscard]] double Median() const {
        if (values.empty()) {
            return -1;
        }
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// One line of the table, and the same figure as a "BENCH" line for bench/run.
void Row(const char* what, const Figures& ours, const Figures* reference, const char* goal,
         bool met) {
    // A failure on either side spoils the comparison: with met true and one failed reference
    // round, the verdict is still "NOT MET (1 rounds heard nothing)".
    const int failures = ours.failures + (reference ? reference->failures : 0);
    const QString verdict =
        QString::fromLatin1(met && failures == 0 ? "met" : "NOT MET") +
        (failures ? QStringLiteral(" (%1 rounds heard nothing)").arg(failures) : QString());
    std::printf("%-40s %9.1f", what, ours.Median());
    QString against = QString::fromLatin1(goal);
    if (reference) {
        // For medians of 105 and 100 the ratio is 1.05, and against becomes "100.0 ms, 1.05x; goal
        // " followed by the goal text.
        const double ratio = ours.Median() / reference->Median();
        std::printf(" %9.1f %7.2f", reference->Median(), ratio);
        against = QStringLiteral("%1 ms, %2x; goal %3")
                      .arg(reference->Median(), 0, 'f', 1)
                      .arg(ratio, 0, 'f', 2)
                      .arg(goal);
    } else {
        // Blanks of the same widths as the reference and ratio columns keep the goal column
        // aligned.
        std::printf(" %9s %7s", "", "");
        if (!against.isEmpty()) {
            against = QStringLiteral("goal ") + against;
        }
    }
    std::printf("   %-16s %s\n", goal, qPrintable(verdict));
    rows.append(QStringLiteral("BENCH\t%1\t%2\tms\t%3 (%4)\n")
                    .arg(QString::fromLatin1(what))
                    .arg(ours.Median(), 0, 'f', 1)
                    .arg(against.isEmpty() ? QStringLiteral("-") : against, verdict));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // atoi yields 0 for text that is not a number, which max raises to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    // A daemon and sink of the benchmark's own, which spd-say finds too (SPEECHD_ADDRESS).
    PrivateSpeechService service;
    if (!service.Start()) {
        std::fprintf(stderr, "%s\n", qPrintable(service.ErrorString()));
        return 1;
    }
    // Declared after the service, so it is destroyed before the service whose sink it listens to.
    AudioRecorder audio(service.Sink());
    recorder = &audio;
    if (!audio.Start()) {
        std::fprintf(stderr, "%s\n", qPrintable(audio.ErrorString()));
        return 1;
    }
    if (!SpeechMBS().Available()) {
        std::fprintf(stderr, "speech-dispatcher is not reachable\n");
        return 1;
    }
    // Warm both paths: the daemon's first speech also starts its output module and stream.
    ClickToAudio(kTitleText);
    SpdSayToAudio(kTitleText);

    // The division rounds down, so one more copy takes the text past the target: 5242880 / 91 is
    // 57614, and 57615 copies make 5242965 characters.
    const QString book = kSentence.repeated(5 * 1024 * 1024 / kSentence.size() + 1);
    // Has to outlast the pause, resume and release steps below, since a story that ended by itself
    // would pass for silence.
    const QString longStory = kSentence.repeated(20);

    Figures click, spdSay, shortStory, wholeBook, pause, resume, release;
    for (int round = 0; round < rounds; ++round) {
        click.Add(ClickToAudio(kTitleText));
        spdSay.Add(SpdSayToAudio(kTitleText));
        shortStory.Add(ClickToAudio(kSentence));
        wholeBook.Add(ClickToAudio(book));

        Quiet();
        auto channel = Click(longStory);
        const auto begun = Clock::now();
        // begun only gates the steps below and feeds no figure; they make sense only once the
        // story is audible.
        if (SoundAfter(begun)) {
            QTest::qWait(1500);  // let it read for a while, as a listener would
            auto start = Clock::now();
            channel->PauseEndOfWord();
            pause.Add(SilenceAfter(start));
            QTest::qWait(300);
            start = Clock::now();
            channel->ContinueSpeech();
            // Relies on the pause having gone quiet, as leftover sound would count as the resumed
            // speech.
            resume.Add(SoundAfter(start));
            QTest::qWait(1000);
            start = Clock::now();
            // Dropping the channel in mid-story is itself the step being timed, so start is taken
            // right before it.
            channel.reset();
            release.Add(SilenceAfter(start));
        }
    }

    std::printf("\nSpeech layer, median of %d rounds (ms)\n\n", rounds);
    std::printf("%-40s %9s %9s %7s   %-16s %s\n", "measure", "channel", "reference", "ratio",
                "goal", "");
    // The goal text is only printed; the condition passed as met decides. Change both together.
    // With a spd-say median of 100 ms, click passes up to 110 ms.
    Row("speech: title text -> first audio", click, &spdSay, "<= 1.1x spd-say",
        click.Median() <= 1.1 * spdSay.Median());
    Row("speech: 5 MB story -> first audio", wholeBook, &shortStory, "<= 1.2x 1 line",
        wholeBook.Median() <= 1.2 * shortStory.Median());
    Row("speech: Pause -> silence", pause, nullptr, "< 500 ms", pause.Median() < 500);
    // No limit applies here: met is always true, so only failed rounds can change the verdict.
    Row("speech: Continue -> audio", resume, nullptr, "", true);
    Row("speech: release (Stop) -> silence", release, nullptr, "", true);
    std::printf(
        "\nreference: spd-say with the same text; for the 5 MB story, a one-line story\n\n");
    std::printf("%s", qPrintable(rows));
    return 0;
}
