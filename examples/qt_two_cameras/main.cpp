// Two cameras side by side in a Qt main window, each with its own Start, Stop and progress.
//
//   qt_two_cameras [--auto-seconds N] [--out-dir DIR] [--source0 ID] [--source1 ID]
//
// The sources default to the first two cameras (the test pattern stands in for a missing one).
// Each records into DIR/camera0.avi and DIR/camera1.avi (DIR defaults to the current folder).
// --auto-seconds N starts both, stops both after N seconds and exits: 0 when both captures
// ended whole, 1 otherwise; each prints "cameraK: FRAMES frames, DROPPED dropped, MS ms, FILE".
#include <glimra/capture_widget.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

struct Options {
    int autoSeconds = 0;
    QString outDir = QDir::currentPath();
    std::array<QString, 2> sources;
};

// Hands back the exit status for bad arguments, so main can print and leave in one return
// statement.
int Usage(const char* why) {
    std::fprintf(stderr, "qt_two_cameras: %s\nusage: qt_two_cameras [--auto-seconds N] "
                         "[--out-dir DIR] [--source0 ID] [--source1 ID]\n", why);
    return 2;
}

// Starts with the test pattern in both places and overwrites from the front: with one camera
// found, the result is that camera's id and then "testpattern". Cameras after the second are
// ignored.
std::array<QString, 2> DefaultSources() {
    std::array<QString, 2> out{"testpattern", "testpattern"};
    int next = 0;
    for (const glimra::VideoSourceInfo& s : glimra::Sources())
        if (s.kind == glimra::VideoSourceInfo::Kind::Camera && next < 2) out[next++] = s.id;
    return out;
}

// One camera's column: its picture, its buttons and its progress line.
struct Column {
    // Both pointers are borrowed: the widgets belong to the Qt parent given to MakeColumn, so a
    // Column can be copied freely and deletes nothing.
    glimra::CaptureWidget* camera = nullptr;
    QLabel* status = nullptr;
    // Empty until this column's capture has ended; the automatic run waits for both columns to
    // hold a value.
    std::optional<glimra::CaptureResult> ended;
};

// Builds the widgets and wires the two buttons straight to the capture widget. The handlers that
// write to the Column are connected in main instead, because they need the address of its final
// place in the array, not of the local returned here.
Column MakeColumn(QWidget* parent, QHBoxLayout* row, const QString& source, const QString& file) {
    Column column;
    auto* box = new QVBoxLayout;
    column.camera = new glimra::CaptureWidget(parent);
    column.camera->setSource(source);
    column.camera->setOutputFile(file);
    // The stretch factor of 1 gives spare height to the picture, leaving the buttons and the
    // status line at their natural height.
    box->addWidget(column.camera, 1);
    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton("Start", parent);
    auto* stop = new QPushButton("Stop", parent);
    buttons->addWidget(start);
    buttons->addWidget(stop);
    box->addLayout(buttons);
    column.status = new QLabel(source, parent);
    box->addWidget(column.status);
    // Adding the box to the row hands over its ownership, so neither it nor the nested button
    // layout is deleted by hand.
    row->addLayout(box);
    QObject::connect(start, &QPushButton::clicked, column.camera, &glimra::CaptureWidget::start);
    QObject::connect(stop, &QPushButton::clicked, column.camera, &glimra::CaptureWidget::stop);
    return column;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Options options;
    options.sources = DefaultSources();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Every option takes a value, so this is tested before the name is looked at: a lone
        // unknown word as the last argument is reported as lacking a value.
        if (i + 1 >= args.size()) return Usage("an option needs a value");
        const QString value = args[++i];
        if (arg == "--auto-seconds") {
            bool ok = false;
            options.autoSeconds = value.toInt(&ok);
            if (!ok || options.autoSeconds <= 0) return Usage("--auto-seconds needs a whole number above 0");
        } else if (arg == "--out-dir") {
            options.outDir = value;
        } else if (arg == "--source0" || arg == "--source1") {
            options.sources[arg.endsWith('1') ? 1 : 0] = value;
        } else {
            return Usage("unknown option");
        }
    }

    QMainWindow window;
    window.setWindowTitle("Glimra: two cameras");
    auto* central = new QWidget(&window);
    auto* row = new QHBoxLayout(central);
    // A fixed array, because the handlers below keep pointers to its elements; a container that
    // moved its elements while growing would leave those pointers dangling.
    std::array<Column, 2> columns;
    for (int k = 0; k < 2; ++k) {
        const QString file = QDir(options.outDir).filePath(QString("camera%1.avi").arg(k));
        columns[k] = MakeColumn(central, row, options.sources[k], file);
        Column* column = &columns[k];
        const QString name = QString("camera%1").arg(k);
        // The handler captures the column pointer and not `k`, which is gone once the loop ends.
        // Milliseconds are shown as seconds with one decimal, so 2540 ms reads "2.5 s".
        QObject::connect(column->camera, &glimra::CaptureWidget::progress,
                         [column](quint32 frames, quint32 dropped, quint32 ms) {
                             column->status->setText(QString("%1 frames, %2 dropped, %3 s")
                                                         .arg(frames).arg(dropped)
                                                         .arg(ms / 1000.0, 0, 'f', 1));
                         });
        QObject::connect(column->camera, &glimra::CaptureWidget::errorOccurred,
                         [column, name](int id, const QString& text) {
                             column->status->setText(text); // a failed capture ends Failed
                             std::fprintf(stderr, "%s: error %d: %s\n", qPrintable(name), id,
                                          qPrintable(text));
                         });
        QObject::connect(column->camera, &glimra::CaptureWidget::captureEnded,
                         [column, name, &app, &columns, &options](const glimra::CaptureResult& r) {
                             // Stored before the test below, so whichever capture ends second
                             // finds both results present and ends the program.
                             column->ended = r;
                             column->status->setText(QString("%1 frames in %2").arg(r.frames).arg(r.file));
                             std::printf("%s: %u frames, %u dropped, %u ms, %s\n", qPrintable(name),
                                         r.frames, r.dropped, r.elapsedMs, qPrintable(r.file));
                             // Standard output is usually block-buffered when piped; flushing lets
                             // a reader see the line as soon as the capture ends.
                             std::fflush(stdout);
                             // Without --auto-seconds the window stays open for further captures.
                             if (options.autoSeconds && columns[0].ended && columns[1].ended) {
                                 // One failed or empty capture makes the whole run exit with 1.
                                 // Any ending other than Failed passes if it has frames, which
                                 // includes the stop made by the timer below.
                                 bool whole = true;
                                 for (const Column& c : columns)
                                     whole &= c.ended->frames > 0 &&
                                              c.ended->how != glimra::CaptureResult::Ending::Failed;
                                 app.exit(whole ? 0 : 1);
                             }
                         });
    }
    window.setCentralWidget(central);
    window.show();

    if (options.autoSeconds) {
        // Both start once both show their source; a camera that never opens fails the run.
        auto startWhenReady = std::make_shared<QTimer>();
        // The lambda's copy of the shared pointer keeps the timer alive after this block is left;
        // without it the timer would be destroyed before its first tick.
        QObject::connect(startWhenReady.get(), &QTimer::timeout, [&columns, &options, startWhenReady] {
            for (const Column& c : columns)
                if (c.camera->state() != glimra::CaptureWidget::State::Previewing) return;
            // Stopped before the captures start, so that a later tick cannot start them again.
            startWhenReady->stop();
            for (Column& c : columns) c.camera->start();
            // The N seconds count from the start calls, not from the launch, so slow cameras do
            // not shorten the recording.
            QTimer::singleShot(options.autoSeconds * 1000, [&columns] {
                for (Column& c : columns) c.camera->stop();
            });
        });
        startWhenReady->start(50);
        // The deadline counts from the launch and must cover opening the cameras, recording and
        // finishing the files: with N = 5 the program gives up after 25 seconds. When both
        // captures end earlier, app.exit has already left the event loop.
        QTimer::singleShot((options.autoSeconds + 20) * 1000, [&app] {
            std::fprintf(stderr, "qt_two_cameras: the captures did not end in time\n");
            app.exit(1);
        });
    }
    return app.exec();
}
