// Adding a line to the smiley view and repainting should cost the same with 10 stored lines as
// with 100 000: a paint draws only the visible rows. Also the heap a stored line takes, and the
// pure text rules on a typical row.
#include <malloc.h>

#include <array>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QTest>

#include <benchmark/benchmark.h>

#include "ImageList.h"
#include "RichEditSmajl.h"

namespace {

using Controls::TLineFont;
using Controls::TRichEditSmajl;

const std::array<QString, 4> Samples = {
    QStringLiteral("[12:00:01] Petr: ahoj všichni *1*"),
    QStringLiteral("[12:00:05] Marie: nazdar *2**10* jak se máte dneska? Venku je hezky a já jdu ven *13*"),
    QStringLiteral("[12:00:09] Šárka: tenhle řádek je schválně tak dlouhý, aby se zalomil aspoň do dvou "
                   "nebo tří řádků i v širokém okně, a má smajlíky *74* uprostřed i na konci *82*"),
    QStringLiteral("*** SYSTEM: Petr si změnil přezdívku na Petříček"),
};

TLineFont SampleFont(int i)
{
  static const std::array<TLineFont, 4> fonts = {
      TLineFont{QFont(QStringLiteral("DejaVu Sans"), 9), Qt::darkBlue},
      TLineFont{QFont(QStringLiteral("DejaVu Sans"), 10, QFont::Bold), QColor(0x80, 0, 0x80)},
      TLineFont{QFont(QStringLiteral("DejaVu Sans"), 9), Qt::darkGreen},
      TLineFont{QFont(QStringLiteral("DejaVu Serif"), 11, QFont::Normal, true), Qt::red},
  };
  return fonts[static_cast<std::size_t>(i) % fonts.size()];
}

class TPaintCounter : public QObject {
public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* event) override
  {
    if (event->type() == QEvent::Paint) {
      ++Paints;
    }
    return false;
  }
};

struct TShownView {
  explicit TShownView(int lines)
  {
    View.Images = &Pictures;
    View.resize(600, 400);
    View.show();
    // Until the platform has exposed the window, repaint() draws nothing.
    if (!QTest::qWaitForWindowExposed(&View)) {
      qFatal("the view was never exposed");
    }
    View.installEventFilter(&Counter);
    // Filling goes without the view's notification, so that preparing 100 000 lines does not
    // repaint 100 000 times; the last Add scrolls to the end as usual.
    auto onChange = std::move(View.Lines.OnChange);
    for (int i = 0; i < lines - 1; ++i) {
      View.Lines.Add(Samples[static_cast<std::size_t>(i) % Samples.size()], SampleFont(i));
    }
    View.Lines.OnChange = std::move(onChange);
    View.Lines.Add(Samples[0], SampleFont(0));
  }
  Controls::TImageList Pictures = Controls::LoadSmileyImages();
  TRichEditSmajl View;
  TPaintCounter Counter;
};

void AddLineAndRepaint(benchmark::State& state)
{
  TShownView shown(static_cast<int>(state.range(0)));
  shown.Counter.Paints = 0;
  int i = 0;
  for (auto _ : state) {
    shown.View.Lines.Add(Samples[static_cast<std::size_t>(i) % Samples.size()], SampleFont(i));
    ++i;
  }
  state.counters["paints_per_add"] = benchmark::Counter(shown.Counter.Paints, benchmark::Counter::kAvgIterations);
  state.counters["lines"] = shown.View.Lines.Count();
}
BENCHMARK(AddLineAndRepaint)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

void Repaint(benchmark::State& state)
{
  TShownView shown(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    shown.View.repaint();
  }
}
BENCHMARK(Repaint)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Heap growth for 100 000 stored lines, each a text of its own with a font object of its own,
// divided by the count; the overhead is what a line costs beyond its characters (2 bytes each).
// Equal fonts are stored once, so the overhead is the string's header, the entry and its share
// of the array, not a font per line.
// Heap in use, large blocks that malloc maps of their own included.
double HeapInUse()
{
  const auto info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

void MemoryPerStoredLine(benchmark::State& state)
{
  constexpr int Lines = 100000;
  for (auto _ : state) {
    const double before = HeapInUse();
    Controls::TStringListRES store;
    double characters = 0;
    {
      std::vector<QString> texts;
      texts.reserve(Lines);
      for (int i = 0; i < Lines; ++i) {
        texts.push_back(Samples[static_cast<std::size_t>(i) % Samples.size()] + QString::number(i));
        texts.back().squeeze();  // as a line decoded from the wire: no spare capacity
        characters += static_cast<double>(texts.back().size());
      }
      for (int i = 0; i < Lines; ++i) {
        store.Add(texts[static_cast<std::size_t>(i)], SampleFont(i));
      }
    }  // the store shares the texts; only our array of them goes
    const double held = HeapInUse() - before;
    benchmark::DoNotOptimize(store.Count());
    state.counters["bytes_per_line"] = held / Lines;
    state.counters["overhead_per_line"] = (held - 2 * characters) / Lines;
  }
}
BENCHMARK(MemoryPerStoredLine)->Iterations(1)->Unit(benchmark::kMillisecond);

void WrapLine(benchmark::State& state)
{
  const QFontMetrics metrics(SampleFont(2).Font);
  const auto width = [&metrics](const QString& text, int length) { return metrics.horizontalAdvance(text, length); };
  for (auto _ : state) {
    benchmark::DoNotOptimize(Controls::WrapLine(Samples[2], 580, width));
  }
}
BENCHMARK(WrapLine)->Unit(benchmark::kMicrosecond);

void FindSmileys(benchmark::State& state)
{
  const QFontMetrics metrics(SampleFont(1).Font);
  const auto width = [&metrics](const QString& text, int length) { return metrics.horizontalAdvance(text, length); };
  for (auto _ : state) {
    benchmark::DoNotOptimize(Controls::FindSmileys(Samples[1], Controls::SmileyCount, width));
  }
}
BENCHMARK(FindSmileys)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
