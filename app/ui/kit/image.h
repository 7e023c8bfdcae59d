#pragma once
// A server picture filling its box (cover by default), fading in when it arrives; the
// emoji on the night gradient when there is no picture or it cannot be loaded.

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <vector>

class PmClock;
class QPainter;

enum class PmFit { cover, contain, fill };

struct PmImageOptions {
    QString emoji;
    PmFit fit = PmFit::cover;
    Qt::Alignment alignment = Qt::AlignCenter;
    // Painted over the picture in the box's coordinates, unmoved by the zoom; a zoomed
    // picture keeps it in its frame, so a fixed shade over it costs nothing while it stands.
    std::function<void(QPainter&, const QRectF& box)> over;
};

class PmImage : public QWidget {
    Q_OBJECT
public:
    // path: a server path or an absolute address; empty for none. Fetched through the
    // source the program set (image_source.h).
    explicit PmImage(const QString& path, PmImageOptions options = {}, QWidget* parent = nullptr);
    ~PmImage() override;

    void setPath(const QString& path);
    QString path() const { return path_; }
    bool hasPicture() const { return !image_.isNull(); }
    const QImage& picture() const { return image_; }
    bool showsFallback() const { return failed_ || path_.isEmpty(); }
    qreal opacity() const { return opacity_; }

    // Scales the picture by s about its centre and moves it by offset, clipped to the box
    // (a backdrop's slow zoom). Painted from a scaled copy kept for the box; a change too
    // small to move any pixel by a quarter is kept for the next repaint.
    void setZoom(qreal s, QPointF offset);
    // The part of this widget that opaque widgets above it hide, asked at each frame of the
    // zoom: the moving picture repaints nothing there (and none of what lies above).
    void setCovered(std::function<QRegion()> covered);
    qreal zoomScale() const { return zoom_; }
    QPointF zoomOffset() const { return zoomOffset_; }

    // Paints what a frosted panel laid over this picture shows behind it: the picture blurred
    // by sigma (on-screen pixels) under the current zoom, then what is painted over it, in the
    // panel's coordinates. The blurred copy is made once per size and picture, so the zoom
    // costs the panel no blur at each frame. False while no picture shows (loading, or the
    // fallback): the panel then frosts for itself. The frost follows the zoom in steps of a
    // seventh of the blur; solid, when given, tells the part of the panel (in its
    // coordinates) that it paints wholly over its frost: the panel is then a steady one.
    bool paintFrost(QPainter& p, const QWidget& panel, qreal sigma, std::function<QRegion()> solid = {});
    // A panel over the picture that shows it only through a frost, or faintly: between two
    // of the frosts' steps the zoom repaints neither the panel nor the picture under the
    // panel's solid part (its coordinates), and it moves on with the next step. None: the
    // panel is repainted at every frame of the zoom.
    void addSteadyPanel(QWidget* panel, std::function<QRegion()> solid);

    // Paints, in over's coordinates, the part of this picture as last framed (its zoom and
    // what is painted over it) that lies under over, a widget laid on it: so that a small
    // widget animating over the zoomed picture can be opaque and repaint alone, instead of
    // repainting the picture and all that lies above it at each of its frames. False unless
    // the zoomed picture covers its box and over lies wholly inside it.
    bool paintBehind(QPainter& p, const QWidget& over);

    // The in-memory cache shared by every picture (address → decoded image).
    static void clearCache();

signals:
    void loaded();
    void failed();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void load();
    // Whether the zoomed picture covers the whole box with opaque pixels, so that what lies
    // beneath need not be painted; kept in step with the widget's opaque-paint attribute.
    bool coversBox() const;
    void updateOpaque();
    // Brings frame_ up to the zoom, the size and the look of the moment where need asks.
    void freshenFrame(const QRegion& need);
    // Where the steady panels hide it, in its coordinates.
    QRegion steadySolid();
    // Where w lies in this widget's coordinates (both in one window).
    QPoint offsetOf(const QWidget& w) const;
    void paintPictureIn(QPainter& p, const QRectF& box);
    void finish(const QByteArray& bytes, const QString& address, int generation);
    void fail();
    void paintPicture(QPainter& p);
    void paintOver(QPainter& p);
    QString path_;
    PmImageOptions options_;
    QImage image_;
    bool failed_ = false;
    qreal opacity_ = 1;
    int generation_ = 0;
    // Lives while a fetch is wanted: deleting it gives the fetch up.
    QPointer<QObject> fetching_;
    PmClock* fade_ = nullptr;
    qreal zoom_ = 1, paintedZoom_ = 1;
    QPointF zoomOffset_, paintedOffset_;
    bool zoomed_ = false;
    QPixmap scaled_;  // the picture at the box's size (zoomed pictures only)
    // A zoomed picture as last drawn, whole: what moves over it (falling leaves) repaints
    // parts of it at every frame, and those parts are copied instead of resampled. Without
    // an alpha channel while the picture covers the box, so that copying it is a plain copy.
    QImage frame_;
    qreal frameOpacity_ = -1;
    bool frameFallback_ = false;
    bool frameStale_ = true;
    QRegion frameFresh_;   // the part of frame_ drawn since the frame last changed
    qreal frostZoom_ = 1;  // the zoom the frosts are drawn under (its last step)
    QPointF frostOffset_;
    qreal frostSigma_ = 14;  // the blur the frosts were last asked for
    struct Steady {
        QPointer<QWidget> panel;
        std::function<QRegion()> solid;
    };
    std::vector<Steady> steady_;  // the panels over the picture that follow its zoom in steps
    std::function<QRegion()> covered_;
    QImage frost_;  // the picture blurred, at half size, for frosted panels over it
    QSize frostSize_;
    qint64 frostOf_ = 0;
};
