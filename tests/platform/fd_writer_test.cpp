#include "platform/fd_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace rg {
namespace {

// A pipe whose read end never blocks: what has reached it so far can be read at any time.
struct Pipe {
  int fds[2];
  Pipe() {
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  std::string drain() const {
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }
};

TEST(FdWriter, HoldsBytesUntilTheBufferFillsOrIsFlushed) {
  Pipe pipe;
  FdWriter out(pipe.fds[1], 8);
  ASSERT_TRUE(out.write("abc").ok());
  ASSERT_TRUE(out.write("defgh").ok());
  EXPECT_EQ(pipe.drain(), "");
  ASSERT_TRUE(out.write("i").ok());  // would overflow: the first eight go out
  EXPECT_EQ(pipe.drain(), "abcdefgh");
  ASSERT_TRUE(out.write("0123456789").ok());  // larger than the buffer: straight through
  EXPECT_EQ(pipe.drain(), "i0123456789");
  ASSERT_TRUE(out.write("z").ok());
  ASSERT_TRUE(out.flush().ok());
  EXPECT_EQ(pipe.drain(), "z");
}

TEST(FdWriter, ReportsAFailedFlushOfASmallOutput) {
  int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    FdWriter out(fd);
    ASSERT_TRUE(out.write("fits in the buffer\n").ok());
    Status flushed = out.flush();
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error().message(), "No space left on device (os error 28)");
    EXPECT_TRUE(out.flush().ok());  // the lost bytes are not written a second time
    Status large = out.write(std::string(10000, 'x'));
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().message(), "No space left on device (os error 28)");
  }
  close(fd);
}

TEST(FdWriter, ReportsAClosedPipeAsAWriteError) {
  signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  close(pipe.fds[0]);
  pipe.fds[0] = open("/dev/null", O_RDONLY);  // keeps the destructor's close harmless
  FdWriter out(pipe.fds[1]);
  ASSERT_TRUE(out.write("lost").ok());
  Status flushed = out.flush();
  ASSERT_FALSE(flushed.ok());
  EXPECT_EQ(flushed.error().message(), "Broken pipe (os error 32)");
}

}  // namespace
}  // namespace rg
