#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cratefiler/mount_probe.h"

// The drives a user can scan: the mounted volumes of the machine, each with its
// mount point, label and kind of device, as the scan window's drive list shows them.
namespace mixotron::cratefiler {

enum class VolumeKind { hardDisk, optical, removable, network };

struct Volume {
  std::string mountPoint;  // "/" or a path without a final "/"
  std::string label;       // empty when the volume has none
  VolumeKind kind = VolumeKind::hardDisk;
  std::string source;      // the device or network share mounted there
  // False when the mount point did not answer in time (a network share whose
  // server is gone): listed, but not to be read now.
  bool available = true;
};

// Whether a volume can be scanned right now.
enum class VolumeState {
  ready,
  notMounted,    // nothing is mounted there any more (ejected, unmounted)
  notAnswering,  // mounted, but it did not answer in time
};

// Where the scan window finds its drives. The program reads the system's mount
// table; a test offers folders of its own as volumes.
class VolumeSource {
 public:
  virtual ~VolumeSource() = default;

  // The volumes to offer, in mount-table order.
  virtual std::vector<Volume> volumes() = 0;

  // The label of the volume mounted at `mountPoint` as it is now ("" when it has
  // none), or nothing when no volume can be read there (ejected, unmounted), in
  // which case the caller keeps the name it had.
  virtual std::optional<std::string> readLabel(const std::string& mountPoint) = 0;

  // Asked right before a scan, which would otherwise read an empty mount point
  // or block on one that does not answer.
  virtual VolumeState state(const std::string& mountPoint) = 0;
};

// The drive list's line for a volume: the mount point, then the label (or, for a
// network share without one, the share) in brackets; " (unavailable)" after a
// volume that did not answer.
std::string volumeCaption(const Volume& volume);

// The start of every path of a volume in the database: its mount point without a
// final "/", so that the root volume gives "" and its files read "/Pop/x.mp3".
std::string driveRootOf(std::string_view mountPoint);

// The volume that holds `folder`: the one with the longest mount point that is a
// whole-component prefix of it ("/media/cd" does not hold "/media/cdrom"). Returns
// volumes.size() when none does.
std::size_t volumeHolding(const std::vector<Volume>& volumes, std::string_view folder);

// One line of the kernel's mount table (/proc/self/mounts), its octal escapes
// ("\040" for a space) decoded.
struct MountEntry {
  std::string source;
  std::string mountPoint;
  std::string fsType;
};

// Reads a whole mount table; lines with fewer than three fields are passed over.
std::vector<MountEntry> parseMounts(std::string_view table);

// Decodes a name of /dev/disk/by-label, where udev writes unsafe bytes as "\xHH".
std::string decodeLabelLinkName(std::string_view name);

// Whether a mount is a place where a user keeps files: the root, block devices and
// network shares, but not the kernel's own file systems, snap images or the boot
// partitions.
bool isUserVolume(const MountEntry& mount);

// What sysfs tells about the block device behind a mount.
struct DeviceFacts {
  bool removable = false;  // the kernel's "removable" flag of the disk
  bool onUsb = false;      // the disk hangs on a USB bus
};

VolumeKind volumeKindOf(const MountEntry& mount, const DeviceFacts& facts);

// The real system's volumes. The places it reads are parameters so that a test can
// hand it a mount table, a label folder and a sysfs tree of its own, and the probe
// of the mount points one whose test is slow. Nothing here touches a mount point
// but through the probe, so a share that does not answer never blocks the list.
struct SystemPaths {
  std::filesystem::path mountTable = "/proc/self/mounts";
  std::filesystem::path devices = "/dev";  // where the table's "/dev/..." sources are
  std::filesystem::path labelLinks = "/dev/disk/by-label";
  std::filesystem::path blockDevices = "/sys/class/block";
};

class SystemVolumes : public VolumeSource {
 public:
  explicit SystemVolumes(SystemPaths paths = {}, MountProbe probe = MountProbe())
      : paths_(std::move(paths)), probe_(std::move(probe)) {}

  std::vector<Volume> volumes() override;
  std::optional<std::string> readLabel(const std::string& mountPoint) override;
  VolumeState state(const std::string& mountPoint) override;

 private:
  std::vector<MountEntry> userMounts() const;
  std::filesystem::path deviceFile(const std::string& source) const;
  std::string labelOf(const std::string& source) const;
  DeviceFacts factsOf(const std::string& source) const;

  SystemPaths paths_;
  MountProbe probe_;
};

}  // namespace mixotron::cratefiler
