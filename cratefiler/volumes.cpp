/*
 * Lists the machine's user volumes by reading the kernel mount table, keeping the root,
 * block-device and network mounts, and describing each with its label, kind and availability.
 * userMounts parses and filters the table. volumes() then asks the MountProbe about every mount
 * point in one call, looks labels up by canonical device path, and reads sysfs facts to choose
 * each kind. readLabel and state reread the table on every call and probe only the matching mount
 * point, so they answer for the mount as it is now.
 */
#include "cratefiler/volumes.h"

#include <algorithm>
#include <array>
#include <map>
#include <system_error>

#include "platform/atomic_file.h"

namespace mixotron::cratefiler {

namespace {

namespace fs = std::filesystem;

// File systems reached over a network (or from a virtual machine's host, which a
// user meets the same way): they get the network picture and show their share.
constexpr std::array<std::string_view, 15> kNetworkFileSystems = {
    "nfs",  "nfs4",       "cifs",       "smb3",        "smbfs",
    "ncpfs", "afs",       "ceph",       "glusterfs",   "davfs",
    "9p",   "virtiofs",   "fuse.sshfs", "fuse.rclone", "fuse.s3fs"};

// Folders that hold the kernel's and the system's own mounts: no music there.
constexpr std::array<std::string_view, 6> kSystemFolders = {"/proc", "/sys", "/dev",
                                                            "/run", "/snap", "/boot"};

// Desktops mount removable media under these.
constexpr std::array<std::string_view, 2> kRemovableMediaFolders = {"/media", "/run/media"};

// The match is on the whole name, so a "fuse." type that is not listed counts as local.
bool isNetworkFileSystem(std::string_view fsType) {
  return std::find(kNetworkFileSystems.begin(), kNetworkFileSystems.end(), fsType) !=
         kNetworkFileSystems.end();
}

// True when `path` is `folder` itself or lies below it.
bool isWithin(std::string_view path, std::string_view folder) {
  // Every absolute path lies below "/"; the general rule would wrongly need path[1] to be '/'.
  if (folder == "/") return path.starts_with('/');
  // Whole-component check: "/media/cdrom" starts with "/media/cd", but the next byte is 'r', not
  // '/', so it is not within it.
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool isWithinAny(std::string_view path, const auto& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](std::string_view folder) { return isWithin(path, folder); });
}

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The mount table writes space, tab, newline and backslash in names as "\ooo".
std::string decodeMountField(std::string_view field) {
  std::string decoded;
  decoded.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits is decoded; anything else is copied as it
    // is. "\040" gives 0*64+4*8+0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
        isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                   (field[i + 3] - '0'));
      // Skips the three digits; the loop's ++i then moves past the last one.
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    // Runs of spaces and tabs separate fields, so no field is ever empty and a blank line gives
    // none.
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    // The last field has no separator after it; find_first_of gives npos there, and min clamps it
    // to the line's end.
    const size_t end = std::min(line.find_first_of(" \t", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

std::string withoutFinalSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Only device paths are resolved: a share's source ("server:/music") names no
// local file, and looking it up relative to the current folder could block.
std::string resolvedPath(const fs::path& path) {
  if (!path.is_absolute()) return path.string();
  std::error_code failure;
  const fs::path resolved = fs::canonical(path, failure);
  // When the path cannot be resolved (no such device, a test tree), the unresolved path is
  // returned, so the label lookup simply misses.
  return failure ? path.string() : resolved.string();
}

bool readsAsOne(const fs::path& flagFile) {
  std::string text;
  // A flag file that is missing or unreadable counts as not set.
  return platform::readWholeFile(flagFile, text) && text.starts_with('1');
}

// The label of every labelled device, keyed by the device's resolved path.
std::map<std::string, std::string> labelsByDevice(const fs::path& labelLinks) {
  std::map<std::string, std::string> labels;
  std::error_code failure;
  // An error (such as a missing label folder) ends the loop and keeps what was gathered, so an
  // absent folder gives an empty map.
  for (fs::directory_iterator link(labelLinks, failure), end; !failure && link != end;
       link.increment(failure)) {
    std::error_code unresolved;
    const fs::path device = fs::canonical(link->path(), unresolved);
    // Dangling links are skipped.
    if (unresolved) continue;
    // emplace keeps the first label when two links resolve to the same device.
    labels.emplace(device.string(), decodeLabelLinkName(link->path().filename().string()));
  }
  return labels;
}

}  // namespace

std::string volumeCaption(const Volume& volume) {
  // Example: mount point "/mnt/nas", no label, kind network, source "server:/music", unavailable
  // gives "/mnt/nas [server:/music] (unavailable)".
  std::string caption = volume.mountPoint;
  if (!volume.label.empty()) {
    caption += " [" + volume.label + "]";
  } else if (volume.kind == VolumeKind::network && !volume.source.empty()) {
    caption += " [" + volume.source + "]";
  }
  if (!volume.available) caption += " (unavailable)";
  return caption;
}

std::string driveRootOf(std::string_view mountPoint) {
  while (!mountPoint.empty() && mountPoint.back() == '/') mountPoint.remove_suffix(1);
  return std::string(mountPoint);
}

std::size_t volumeHolding(const std::vector<Volume>& volumes, std::string_view folder) {
  // volumes.size() stands for "none". Only a strictly longer mount point replaces the best one, so
  // between equal mount points the earlier volume wins. For "/media/cd/a", "/" (length 1) loses to
  // "/media/cd" (length 9).
  std::size_t best = volumes.size();
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (!isWithin(folder, volumes[i].mountPoint)) continue;
    if (best == volumes.size() || volumes[i].mountPoint.size() > volumes[best].mountPoint.size()) {
      best = i;
    }
  }
  return best;
}

std::vector<MountEntry> parseMounts(std::string_view table) {
  std::vector<MountEntry> mounts;
  while (!table.empty()) {
    const size_t end = std::min(table.find('\n'), table.size());
    const std::vector<std::string_view> fields = fieldsOf(table.substr(0, end));
    // min keeps the removal inside the table when its last line has no '\n'.
    table.remove_prefix(std::min(end + 1, table.size()));
    // Fields past the third (options, dump, pass) are ignored.
    if (fields.size() < 3) continue;
    mounts.push_back({decodeMountField(fields[0]), decodeMountField(fields[1]),
                      decodeMountField(fields[2])});
  }
  return mounts;
}

std::string decodeLabelLinkName(std::string_view name) {
  std::string decoded;
  decoded.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
      decoded += static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3]));
      i += 3;
    } else {
      decoded += name[i];
    }
  }
  return decoded;
}

bool isUserVolume(const MountEntry& mount) {
  // The root is accepted before the system-folder test, whatever its file system.
  if (mount.mountPoint == "/") return true;
  // "/run/media" lies inside "/run", so this exception keeps desktop removable media.
  if (isWithinAny(mount.mountPoint, kSystemFolders) &&
      !isWithin(mount.mountPoint, "/run/media")) {
    return false;
  }
  if (mount.fsType == "squashfs") return false;  // snap and live-system images
  // Other mounts, such as a tmpfs or overlay whose source is not under "/dev/", are dropped.
  return isNetworkFileSystem(mount.fsType) || mount.source.starts_with("/dev/");
}

VolumeKind volumeKindOf(const MountEntry& mount, const DeviceFacts& facts) {
  if (isNetworkFileSystem(mount.fsType)) return VolumeKind::network;
  // For a source of "/dev/sr0", device is "sr0".
  const std::string device = fs::path(mount.source).filename().string();
  const bool opticalDevice = device.starts_with("sr") || device.starts_with("scd") ||
                             device.starts_with("cdrom") || device.starts_with("dvd");
  // The tests run in order: network, then optical, then removable. A USB optical drive is
  // therefore optical.
  if (mount.fsType == "iso9660" || mount.fsType == "udf" || opticalDevice) {
    return VolumeKind::optical;
  }
  if (facts.removable || facts.onUsb || isWithinAny(mount.mountPoint, kRemovableMediaFolders)) {
    return VolumeKind::removable;
  }
  return VolumeKind::hardDisk;
}

std::vector<MountEntry> SystemVolumes::userMounts() const {
  std::string table;
  if (!platform::readWholeFile(paths_.mountTable, table)) return {};
  std::vector<MountEntry> mounts;
  for (MountEntry& mount : parseMounts(table)) {
    // Normalised before the comparison below, so "/mnt/x/" and "/mnt/x" name the same point.
    mount.mountPoint = withoutFinalSlash(std::move(mount.mountPoint));
    // A later mount on the same point hides the earlier one, whatever it is.
    std::erase_if(mounts, [&](const MountEntry& m) { return m.mountPoint == mount.mountPoint; });
    if (isUserVolume(mount)) mounts.push_back(std::move(mount));
  }
  return mounts;
}

fs::path SystemVolumes::deviceFile(const std::string& source) const {
  constexpr std::string_view kDevices = "/dev/";
  // Share sources are returned unchanged; "/dev/" sources are placed under paths_.devices so a
  // test tree can stand in.
  if (!source.starts_with(kDevices)) return source;
  return paths_.devices / source.substr(kDevices.size());
}

std::string SystemVolumes::labelOf(const std::string& source) const {
  // The whole label map is rebuilt on every call.
  const auto labels = labelsByDevice(paths_.labelLinks);
  const auto found = labels.find(resolvedPath(deviceFile(source)));
  return found == labels.end() ? std::string() : found->second;
}

DeviceFacts SystemVolumes::factsOf(const std::string& source) const {
  DeviceFacts facts;
  // /dev/mapper/... and /dev/disk/by-... sources are links to the device's node.
  const std::string deviceName = fs::path(resolvedPath(deviceFile(source))).filename().string();
  std::error_code failure;
  const fs::path device = fs::canonical(paths_.blockDevices / deviceName, failure);
  // A source with no entry there (a share, an unknown device) keeps both facts false.
  if (failure) return facts;
  // The canonical sysfs path runs through the device's bus, so a "/usb" component means the disk
  // hangs on USB.
  facts.onUsb = device.string().find("/usb") != std::string::npos;
  // A partition's folder lies inside its disk's, which holds the flag.
  facts.removable = readsAsOne(device / "removable") || readsAsOne(device.parent_path() / "removable");
  return facts;
}

std::vector<Volume> SystemVolumes::volumes() {
  const auto labels = labelsByDevice(paths_.labelLinks);
  const std::vector<MountEntry> mounts = userMounts();
  std::vector<std::string> mountPoints;
  for (const MountEntry& mount : mounts) mountPoints.push_back(mount.mountPoint);
  // The loop reads answers[i] as the answer for mounts[i], so the probe must return one answer per
  // point in the same order.
  const std::vector<MountProbe::Answer> answers = probe_.probe(mountPoints);

  std::vector<Volume> volumes;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const MountEntry& mount = mounts[i];
    // Container runtimes bind single files (/etc/hosts) from block devices.
    if (answers[i] == MountProbe::Answer::notFolder) continue;
    const auto label = labels.find(resolvedPath(deviceFile(mount.source)));
    volumes.push_back({mount.mountPoint, label == labels.end() ? std::string() : label->second,
                       volumeKindOf(mount, factsOf(mount.source)), mount.source,
                       answers[i] == MountProbe::Answer::folder});
  }
  return volumes;
}

std::optional<std::string> SystemVolumes::readLabel(const std::string& mountPoint) {
  const std::string wanted = withoutFinalSlash(mountPoint);
  for (const MountEntry& mount : userMounts()) {
    if (mount.mountPoint != wanted) continue;
    // A point that does not answer, or is not a folder, gives nothing, so the caller keeps its old
    // name.
    if (probe_.probe({mount.mountPoint})[0] != MountProbe::Answer::folder) return std::nullopt;
    return labelOf(mount.source);
  }
  return std::nullopt;  // nothing is mounted there any more
}

VolumeState SystemVolumes::state(const std::string& mountPoint) {
  const std::string wanted = withoutFinalSlash(mountPoint);
  for (const MountEntry& mount : userMounts()) {
    if (mount.mountPoint != wanted) continue;
    switch (probe_.probe({mount.mountPoint})[0]) {
      case MountProbe::Answer::folder: return VolumeState::ready;
      case MountProbe::Answer::notFolder: return VolumeState::notMounted;
      case MountProbe::Answer::noAnswer: return VolumeState::notAnswering;
    }
  }
  // No mount entry remains at that point.
  return VolumeState::notMounted;
}

}  // namespace mixotron::cratefiler
