#include "cratefiler/volumes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/isolated_test.h"

namespace mixotron::cratefiler {
namespace {

namespace fs = std::filesystem;

TEST(MountTableTest, ReadsFieldsAndDecodesOctalEscapes) {
  const std::vector<MountEntry> mounts = parseMounts(
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "/dev/sdb1 /media/dj/My\\040Music vfat rw 0 0\n"
      "broken-line\n"
      "\n"
      "server:/export\t/mnt/a\\134b nfs4 rw 0 0");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  EXPECT_EQ(mounts[1].mountPoint, "/media/dj/My Music");
  EXPECT_EQ(mounts[2].source, "server:/export");
  EXPECT_EQ(mounts[2].mountPoint, "/mnt/a\\b");
}

TEST(MountTableTest, DecodesLabelLinkNames) {
  EXPECT_EQ(decodeLabelLinkName("DANCE_99"), "DANCE_99");
  EXPECT_EQ(decodeLabelLinkName("My\\x20Music"), "My Music");
  EXPECT_EQ(decodeLabelLinkName("a\\x2fb\\x5c"), "a/b\\");
  EXPECT_EQ(decodeLabelLinkName("cut\\x5"), "cut\\x5");  // a cut-off escape stays
  EXPECT_EQ(decodeLabelLinkName("bad\\xzz"), "bad\\xzz");
}

TEST(MountTableTest, OffersUserVolumesOnly) {
  const struct {
    MountEntry mount;
    bool offered;
  } cases[] = {
      {{"overlay", "/", "overlay"}, true},
      {{"/dev/sda2", "/home", "ext4"}, true},
      {{"/dev/sr0", "/media/dj/DANCE_99", "iso9660"}, true},
      {{"/dev/sdb1", "/run/media/dj/STICK", "vfat"}, true},
      {{"//nas/music", "/mnt/music", "cifs"}, true},
      {{"dj@host:/srv", "/mnt/host", "fuse.sshfs"}, true},
      {{"proc", "/proc", "proc"}, false},
      {{"tmpfs", "/tmp", "tmpfs"}, false},
      {{"/dev/sda1", "/boot/efi", "vfat"}, false},
      {{"/dev/loop3", "/snap/core/1", "squashfs"}, false},
      {{"/dev/sdc1", "/run/user/1000/doc", "ext4"}, false},
      {{"systemd-1", "/data", "autofs"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isUserVolume(c.mount), c.offered) << c.mount.mountPoint;
  }
}

TEST(MountTableTest, TellsTheKindOfAVolume) {
  const struct {
    MountEntry mount;
    DeviceFacts facts;
    VolumeKind kind;
  } cases[] = {
      {{"/dev/sda1", "/", "ext4"}, {}, VolumeKind::hardDisk},
      {{"/dev/sr0", "/mnt/cd", "udf"}, {}, VolumeKind::optical},
      {{"/dev/sr1", "/mnt/cd", "vfat"}, {}, VolumeKind::optical},
      {{"/dev/loop0", "/mnt/image", "iso9660"}, {}, VolumeKind::optical},
      {{"/dev/sdb1", "/mnt/stick", "vfat"}, {true, false}, VolumeKind::removable},
      {{"/dev/sdc1", "/mnt/disk", "ext4"}, {false, true}, VolumeKind::removable},
      {{"/dev/sdd1", "/media/dj/DISK", "ext4"}, {}, VolumeKind::removable},
      {{"nas:/music", "/mnt/music", "nfs"}, {}, VolumeKind::network},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(volumeKindOf(c.mount, c.facts), c.kind) << c.mount.source;
  }
}

TEST(VolumePlaceTest, DriveRootHasNoFinalSlash) {
  EXPECT_EQ(driveRootOf("/"), "");
  EXPECT_EQ(driveRootOf("/media/cdrom"), "/media/cdrom");
  EXPECT_EQ(driveRootOf("/media/cdrom/"), "/media/cdrom");
}

Volume mountedAt(const char* mountPoint) {
  Volume volume;
  volume.mountPoint = mountPoint;
  return volume;
}

TEST(VolumePlaceTest, FindsTheVolumeHoldingAFolderByWholeComponents) {
  const std::vector<Volume> volumes = {mountedAt("/"), mountedAt("/media/cd"),
                                       mountedAt("/media/cd/inner")};
  const struct {
    const char* folder;
    size_t volume;
  } cases[] = {
      {"/home/dj", 0}, {"/media/cd", 1}, {"/media/cd/Pop", 1},
      {"/media/cdrom/Pop", 0}, {"/media/cd/inner/x", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(volumeHolding(volumes, c.folder), c.volume) << c.folder;
  EXPECT_EQ(volumeHolding({mountedAt("/media/cd")}, "/home"), 1u);  // none
}

TEST(VolumePlaceTest, CaptionShowsTheLabelOrTheShare) {
  EXPECT_EQ(volumeCaption({"/media/cd", "DANCE_99", VolumeKind::optical, "/dev/sr0"}),
            "/media/cd [DANCE_99]");
  EXPECT_EQ(volumeCaption({"/mnt/m", "", VolumeKind::network, "nas:/music", false}),
            "/mnt/m [nas:/music] (unavailable)");
  EXPECT_EQ(volumeCaption({"/", "", VolumeKind::hardDisk, "/dev/sda1"}), "/");
  EXPECT_EQ(volumeCaption({"/mnt/m", "", VolumeKind::network, "//nas/music"}),
            "/mnt/m [//nas/music]");
}

// A machine of its own in the test's folder: a mount table, device nodes, their
// label links as udev makes them, and a sysfs tree.
class SystemVolumesTest : public testing::IsolatedTest {
 protected:
  void SetUp() override {
    IsolatedTest::SetUp();
    root_ = tempDir() / "machine";
    for (const char* folder : {"dev/disk/by-label", "media/cd", "media/stick", "data", "etc",
                               "sys/devices/pci0/usb1/1-1/block/sdb/sdb1",
                               "sys/devices/pci0/ata1/block/sda/sda1", "sys/class/block"}) {
      fs::create_directories(root_ / folder);
    }
    for (const char* device : {"sda1", "sdb1", "sr0"}) writeBytes(root_ / "dev" / device, "");
    writeBytes(root_ / "etc/hosts", "");
    writeBytes(root_ / "sys/devices/pci0/usb1/1-1/block/sdb/removable", "0\n");
    writeBytes(root_ / "sys/devices/pci0/ata1/block/sda/removable", "0\n");
    fs::create_symlink("../../devices/pci0/usb1/1-1/block/sdb/sdb1", root_ / "sys/class/block/sdb1");
    fs::create_symlink("../../devices/pci0/ata1/block/sda/sda1", root_ / "sys/class/block/sda1");
    fs::create_symlink("../../sr0", root_ / "dev/disk/by-label/DANCE\\x2099");
    fs::create_symlink("../../sdb1", root_ / "dev/disk/by-label/STICK");
  }

  SystemVolumes machine(const std::string& mountTable) {
    writeBytes(root_ / "mounts", mountTable);
    return SystemVolumes(
        {root_ / "mounts", root_ / "dev", root_ / "dev/disk/by-label", root_ / "sys/class/block"});
  }

  std::string at(const char* path) const { return (root_ / path).string(); }

  fs::path root_;
};

TEST_F(SystemVolumesTest, ListsMountedFoldersWithLabelAndKind) {
  SystemVolumes volumes = machine(
      "/dev/sda1 " + at("data") + " ext4 rw 0 0\n" +
      "/dev/sda1 " + at("etc/hosts") + " ext4 rw 0 0\n" +  // a file, not a volume
      "proc /proc proc rw 0 0\n" +
      "/dev/sr0 " + at("media/cd") + " iso9660 ro 0 0\n" +
      "tmpfs " + at("media/stick") + " tmpfs rw 0 0\n" +
      "/dev/sdb1 " + at("media/stick") + " vfat rw 0 0\n");  // hides the tmpfs
  const std::vector<Volume> found = volumes.volumes();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].mountPoint, at("data"));
  EXPECT_EQ(found[0].label, "");
  EXPECT_EQ(found[0].kind, VolumeKind::hardDisk);
  EXPECT_EQ(found[1].mountPoint, at("media/cd"));
  EXPECT_EQ(found[1].label, "DANCE 99");
  EXPECT_EQ(found[1].kind, VolumeKind::optical);
  EXPECT_EQ(found[2].mountPoint, at("media/stick"));
  EXPECT_EQ(found[2].label, "STICK");
  EXPECT_EQ(found[2].kind, VolumeKind::removable);  // its disk hangs on USB
}

TEST_F(SystemVolumesTest, AMountHidesWhatWasMountedBeforeOnItsFolder) {
  SystemVolumes volumes = machine("/dev/sdb1 " + at("media/stick") + " vfat rw 0 0\n" +
                                  "tmpfs " + at("media/stick") + " tmpfs rw 0 0\n");
  EXPECT_TRUE(volumes.volumes().empty());
  EXPECT_EQ(volumes.readLabel(at("media/stick")), std::nullopt);
}

TEST_F(SystemVolumesTest, ReadsTheLabelOfWhatIsMountedNow) {
  SystemVolumes volumes = machine("/dev/sr0 " + at("media/cd") + " iso9660 ro 0 0\n" +
                                  "/dev/sda1 " + at("data") + " ext4 rw 0 0\n");
  EXPECT_EQ(volumes.readLabel(at("media/cd")), "DANCE 99");
  EXPECT_EQ(volumes.readLabel(at("media/cd") + "/"), "DANCE 99");
  EXPECT_EQ(volumes.readLabel(at("data")), "");                  // no label: an empty one
  EXPECT_EQ(volumes.readLabel(at("media/stick")), std::nullopt);  // nothing mounted there
  fs::remove(root_ / "mounts");
  EXPECT_EQ(volumes.readLabel(at("media/cd")), std::nullopt);
}

// Stands for a network share whose server went away: its folder test does not
// return until the test lets it. Shared with the probe's thread, which may outlive
// the call that started it.
struct StuckShare {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int started = 0;
  int finished = 0;
};

// A mount point that does not answer within the probe's time is listed as
// unavailable and never waited on again while its test hangs; once it answers, it
// is listed as usual.
TEST_F(SystemVolumesTest, AShareThatDoesNotAnswerIsListedUnavailableWithoutWaiting) {
  fs::create_directories(root_ / "media/nas");
  const std::string nas = at("media/nas");
  auto share = std::make_shared<StuckShare>();
  MountProbe probe(
      [share, nas](const std::string& folder) {
        if (folder != nas) return MountProbe::opensAsFolder(folder);
        std::unique_lock lock(share->mutex);
        ++share->started;
        share->changed.wait(lock, [&] { return share->released; });
        ++share->finished;
        share->changed.notify_all();
        return true;
      },
      std::chrono::milliseconds(250));
  writeBytes(root_ / "mounts", "/dev/sda1 " + at("data") + " ext4 rw 0 0\n" +
                                   "nas:/music " + nas + " nfs4 rw 0 0\n");
  SystemVolumes volumes({root_ / "mounts", root_ / "dev", root_ / "dev/disk/by-label",
                         root_ / "sys/class/block"},
                        std::move(probe));

  for (int listing = 0; listing < 2; ++listing) {
    const std::vector<Volume> found = volumes.volumes();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(found[0].available);
    EXPECT_FALSE(found[1].available);
    EXPECT_EQ(volumeCaption(found[1]), nas + " [nas:/music] (unavailable)");
  }
  EXPECT_EQ(volumes.readLabel(nas), std::nullopt);
  EXPECT_EQ(volumes.state(nas), VolumeState::notAnswering);
  EXPECT_EQ(volumes.state(at("data")), VolumeState::ready);
  EXPECT_EQ(volumes.state(at("media/cd")), VolumeState::notMounted);
  {
    std::unique_lock lock(share->mutex);
    EXPECT_EQ(share->started, 1);  // the hanging test was not started again
    share->released = true;
    share->changed.notify_all();
    share->changed.wait(lock, [&] { return share->finished == 1; });
  }

  // The test that hung has returned: the next probe asks again, and gets its answer.
  std::vector<Volume> found;
  for (int attempt = 0; attempt < 100; ++attempt) {
    found = volumes.volumes();
    if (found.size() == 2 && found[1].available) break;
  }
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(found[1].available);
  EXPECT_EQ(volumes.state(nas), VolumeState::ready);
}

}  // namespace
}  // namespace mixotron::cratefiler
