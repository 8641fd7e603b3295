// A program bound to the graphics library on the first call of one of its functions, as the
// program is: the library is not loaded before that call, several threads may make it at once,
// and every argument, in registers or on the stack, reaches the library's function.
#include <QImage>
#include <QPaintDevice>
#include <QPointF>
#include <QTransform>

#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <link.h>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

bool Loaded(const char* library)
{
    return dl_iterate_phdr(
               [](dl_phdr_info* info, std::size_t, void* name) {
                   return std::strstr(info->dlpi_name, static_cast<const char*>(name)) ? 1 : 0;
               },
               const_cast<char*>(library)) != 0;
}

TEST(LazyLibrary, BindsOnTheFirstCallFromManyThreadsAtOnce)
{
    ASSERT_FALSE(Loaded("libQt6Gui.so"));

    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<QPointF> mapped(kThreads);
    std::vector<QRgb> pixels(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Nine numbers: eight in vector registers, the last on the stack.
            const QTransform move(1, 0, 0, 0, 1, 0, 10.0 * i, 0.5 * i, 1);
            mapped[i] = move.map(QPointF(0.25, 0.75));
            // Eight arguments with the object: six in registers, two on the stack.
            uchar data[4] = {uchar(i), 2, 3, 255};
            const QImage image(data, 1, 1, 4, QImage::Format_RGBA8888, nullptr, nullptr);
            pixels[i] = image.pixel(0, 0);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(mapped[i], QPointF(0.25 + 10.0 * i, 0.75 + 0.5 * i)) << i;
        EXPECT_EQ(pixels[i], qRgba(i, 2, 3, 255)) << i;
    }
    EXPECT_TRUE(Loaded("libQt6Gui.so"));
}

// A picture moved by the header's own code takes the program's copy of the library's vtable and
// type description: both hold what the library's do.
TEST(LazyLibrary, CopiesOfTheLibrarysVtablesAndTypes)
{
    QImage made(3, 2, QImage::Format_RGB32);
    QImage moved(std::move(made));
    const QPaintDevice& device = moved;
    EXPECT_EQ(device.devType(), QInternal::Image);
    EXPECT_EQ(device.width(), 3);
    EXPECT_EQ(typeid(device), typeid(QImage));
}

} // namespace
