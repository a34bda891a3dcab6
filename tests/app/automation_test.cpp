// The program's command line: the automation options, the stage-file path
// that follows them, and the refusals.
#include <gtest/gtest.h>

#include "app/automation.h"

namespace {

// Adds a program name in front, as argv[0] is not read as an option. The pointers are taken only
// after that insert, which may move the strings; args is a copy, so they stay valid through the
// call.
bool Parse(std::vector<std::string> args, ProgramArguments& out, std::string& error) {
  args.insert(args.begin(), "lumenfold");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseProgramArguments(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(ProgramArguments, OptionsThenTheStagePath) {
  ProgramArguments p;
  std::string error;
  ASSERT_TRUE(
      Parse({"--frames", "7", "--fast", "--editor", "--hash", "h.txt", "--answers", "a.txt", "--input", "in.txt",
             "--dump-frame", "2:a.png", "--dump-frame", "10:b:c.png", "--dump-frame", "5.3:d.png", "stage one.lvl9"},
            p, error))
      << error;
  const AutomationOptions& a = p.automation;
  EXPECT_EQ(a.nFrames, 7);
  EXPECT_TRUE(a.bFast);
  EXPECT_TRUE(p.bStartedByEditor);
  EXPECT_EQ(a.strHashFile, "h.txt");
  EXPECT_EQ(a.strAnswersFile, "a.txt");
  EXPECT_EQ(a.strInputScript, "in.txt");
  // The middle number is the part after the dot and 0 when there is none: "5.3:d.png" gives 5 and
  // 3, "2:a.png" gives 2 and 0.
  const std::vector<DumpFrame> dumps = {{2, 0, "a.png"}, {10, 0, "b:c.png"}, {5, 3, "d.png"}};
  EXPECT_EQ(a.vecDumpFrames, dumps) << "the first colon splits, later ones belong to the path";
  EXPECT_EQ(p.strCommandLine, "stage one.lvl9");
}

TEST(ProgramArguments, EverythingFromThePathOnIsThePathAndReachesTheGameAsCp932) {
  ProgramArguments p;
  std::string error;
  // The path goes in as UTF-8. The first argument that is not an option ends the options, so
  // "--fast" is joined on with a space and leaves bFast false.
  ASSERT_TRUE(Parse({reinterpret_cast<const char*>(u8"ステージ.lvl9"), "--fast"}, p, error)) << error;
  EXPECT_FALSE(p.automation.bFast);
  EXPECT_EQ(p.strCommandLine, "ステージ.lvl9 --fast");  // this file's literals are CP932
}

TEST(ProgramArguments, NothingGivenMeansNoEndAndNoPath) {
  ProgramArguments p;
  std::string error;
  ASSERT_TRUE(Parse({}, p, error));
  // -1 marks that no frame count was given; it can't be typed in, since "--frames -1" is refused.
  EXPECT_EQ(p.automation.nFrames, -1);
  EXPECT_FALSE(p.automation.bFast);
  EXPECT_TRUE(p.strCommandLine.empty());
}

TEST(ProgramArguments, BadOptionsAreRefusedWithTheirReason) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "-1"}, "--frames needs a number, not \"-1\""},
      {{"--frames", "7x"}, "--frames needs a number, not \"7x\""},
      {{"--frames", ""}, "--frames needs a number, not \"\""},
      {{"--dump-frame", "2"}, "--dump-frame needs N:FILE.png, not \"2\""},
      {{"--dump-frame", "2:"}, "--dump-frame needs N:FILE.png, not \"2:\""},
      {{"--dump-frame", "x:f.png"}, "--dump-frame needs N:FILE.png, not \"x:f.png\""},
      {{"--dump-frame", "5.0:f.png"}, "--dump-frame needs N:FILE.png, not \"5.0:f.png\""},
      {{"--hash"}, "--hash needs a value"},
      {{"--fast", "--no-such-option"}, "unknown option --no-such-option"},
  };
  // One bad option fails the whole line, even after a good one such as --fast. "5.0:f.png" is
  // refused although a missing part counts as 0, so zero can only be had by leaving that part out.
  for (const auto& c : cases) {
    ProgramArguments p;
    std::string error;
    EXPECT_FALSE(Parse(c.args, p, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
