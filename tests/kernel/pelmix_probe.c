/* The guest side of the real-kernel test: a small static client of "/dev/pelmix_drv".
 *
 *   pelmix_probe version               the driver version, as root
 *   pelmix_probe refused UID           open as user UID must fail
 *   pelmix_probe answers               a table of requests with the ioctl result each must
 *                                      get on a QEMU q35 machine (either vendor)
 *   pelmix_probe replay DIR SECONDS N  the dispatch fuzzer's corpus DIR, then up to N random
 *                                      requests for at most SECONDS, through the real ioctl
 *   pelmix_probe pty SECONDS CMD...    CMD under a pseudo-terminal: once it has set up its
 *                                      screen (or after SECONDS), it gets 'q'; a CMD that does
 *                                      not end then is killed. Prints how CMD ended.
 *
 * Corpus records are laid out as the fuzzer reads them: byte 0 picks the request (an index
 * into the known codes, or 0xF0 and above followed by a raw four-byte code), byte 1 the
 * processor, the rest is the record. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "driver/pelmix_ioctl.h"
#include "tests/fuzz/request_codes.h"

static const uint32_t known_codes[] = { FUZZ_REQUEST_CODES };
#define KNOWN_CODES (sizeof(known_codes) / sizeof(known_codes[0]))

/* Room for any reply the driver may give (an MP table is at most 1 MiB). */
#define USER_BUFFER_BYTES (2u << 20)
#define RECORD_BYTES 64u

static int open_device(void)
{
	int fd = open(PELMIX_DEVICE_PATH, O_RDWR);

	if (fd < 0)
		fprintf(stderr, "open %s: %s\n", PELMIX_DEVICE_PATH, strerror(errno));
	return fd;
}

static int command_version(void)
{
	uint32_t version = 0;
	int fd = open_device();

	if (fd < 0)
		return 1;
	if (ioctl(fd, PELMIX_IOCTL_DRIVER_VERSION, &version) != 0) {
		fprintf(stderr, "driver version request: %s\n", strerror(errno));
		return 1;
	}
	close(fd);
	printf("driver version 0x%X\n", version);
	return version == PELMIX_DRIVER_VERSION ? 0 : 1;
}

static int command_refused(uid_t uid)
{
	int fd;

	if (setgroups(0, NULL) != 0 || setgid(uid) != 0 || setuid(uid) != 0) {
		fprintf(stderr, "cannot become uid %u: %s\n", (unsigned)uid, strerror(errno));
		return 1;
	}
	fd = open(PELMIX_DEVICE_PATH, O_RDWR);
	if (fd >= 0) {
		printf("open as uid %u: allowed\n", (unsigned)uid);
		return 1;
	}
	printf("open as uid %u: refused (%s)\n", (unsigned)uid, strerror(errno));
	return 0;
}

/* ---- answers --------------------------------------------------------------------------- */

/* One request on a QEMU q35 machine: its record (u32 fields), the errno the ioctl must fail
 * with (0: it must succeed), and for a success the first reply dword under mask. */
struct answer_case {
	const char *what;
	uint32_t code;
	uint32_t record[6];
	int no_record;
	int expected_errno;
	uint32_t reply_mask, reply;
};

static const struct answer_case answer_cases[] = {
	{ "version", PELMIX_IOCTL_DRIVER_VERSION, { 0 }, 0, 0, ~0u, PELMIX_DRIVER_VERSION },
	{ "MSR 0x1B (APIC base) of this processor", PELMIX_IOCTL_READ_MSR, { 0x1B }, 0, 0,
	  0xFFFFF000u, 0xFEE00000u },
	{ "MSR 0x19D, not on the allow-list", PELMIX_IOCTL_READ_MSR, { 0x19D }, 0, EACCES, 0, 0 },
	{ "MSR write, never allowed", PELMIX_IOCTL_WRITE_MSR, { 0x1B }, 0, EACCES, 0, 0 },
	{ "record at address 0", PELMIX_IOCTL_READ_MSR, { 0 }, 1, EFAULT, 0, 0 },
	{ "unknown request code", 0xC0084BEEu, { 0 }, 0, EOPNOTSUPP, 0, 0 },
	{ "base clock at rate 0", PELMIX_IOCTL_BASE_CLOCK, { 0 }, 0, EINVAL, 0, 0 },
	{ "PCI 00:00.0 dword 0 through ECAM (q35 host bridge)", PELMIX_IOCTL_READ_PCI, { 0, 0, 0, 0 },
	  0, 0, ~0u, 0x29C08086u },
	{ "PCI 00:1F.0 present", PELMIX_IOCTL_PCI_EXISTS, { 0, 0x1F, 0 }, 0, 0, ~0u, 1 },
	{ "PCI 00:1E.0 absent", PELMIX_IOCTL_PCI_EXISTS, { 0, 0x1E, 0 }, 0, 0, ~0u, 0 },
	{ "PCI offset 0x1000, past configuration space", PELMIX_IOCTL_READ_PCI, { 0, 0, 0, 0x1000 },
	  0, ERANGE, 0, 0 },
	{ "PM timer", PELMIX_IOCTL_READ_PM_TIMER, { 0 }, 0, 0, 0, 0 },
	{ "HPET", PELMIX_IOCTL_READ_HPET, { 0 }, 0, 0, 0, 0 },
	{ "MP table size with no room", PELMIX_IOCTL_READ_IMPS, { 0 }, 0, ENOSPC, 0, 0 },
	{ "MCHBAR, not a supported host bridge", PELMIX_IOCTL_READ_MCHBAR, { 0, 4 }, 0, EOPNOTSUPP,
	  0, 0 },
};

static int command_answers(void)
{
	int fd = open_device(), failed = 0;
	size_t i;

	if (fd < 0)
		return 1;
	for (i = 0; i < sizeof(answer_cases) / sizeof(answer_cases[0]); i++) {
		const struct answer_case *c = &answer_cases[i];
		uint32_t record[16] = { 0 };
		int result, error, ok;

		memcpy(record, c->record, sizeof(c->record));
		result = ioctl(fd, c->code, c->no_record ? NULL : record);
		error = result == 0 ? 0 : errno;
		ok = error == c->expected_errno &&
		     (error != 0 || (record[0] & c->reply_mask) == c->reply);
		printf("%s %s: %s", ok ? "ok  " : "FAIL", c->what, error ? strerror(error) : "answered");
		if (!error)
			printf(" 0x%08X", record[0]);
		printf("\n");
		failed |= !ok;
	}
	close(fd);
	return failed;
}

/* ---- replay ---------------------------------------------------------------------------- */

struct replay {
	int fd;
	uint8_t *user;      /* USER_BUFFER_BYTES of the caller's memory */
	uint8_t *unmapped;  /* a page the driver cannot copy from or to */
	long cpus;
	unsigned sent, failed;
};

static void pin_to(const struct replay *r, unsigned cpu)
{
	cpu_set_t set;

	CPU_ZERO(&set);
	CPU_SET(cpu % r->cpus, &set);
	sched_setaffinity(0, sizeof(set), &set);
}

static uint32_t record_u32(const uint8_t *record, size_t offset)
{
	uint32_t value;

	memcpy(&value, record + offset, 4);
	return value;
}

static void send(struct replay *r, uint32_t code, void *record)
{
	r->sent++;
	if (ioctl(r->fd, code, record) != 0)
		r->failed++;
}

/* A PCI write is undone at once (the old dword written back), so that what the guest runs
 * on stays as it was; the write itself still goes through the driver. */
static void send_pci_write(struct replay *r, uint8_t *record)
{
	uint8_t read[16];
	uint32_t old;
	int readable;

	memcpy(read, record, sizeof(read));
	readable = ioctl(r->fd, PELMIX_IOCTL_READ_PCI, read) == 0;
	memcpy(&old, read, 4);
	send(r, PELMIX_IOCTL_WRITE_PCI, record);
	if (readable) {
		memcpy(record + 16, &old, 4);
		ioctl(r->fd, PELMIX_IOCTL_WRITE_PCI, record);
	}
}

static void send_record(struct replay *r, uint32_t code, const uint8_t *bytes, size_t size)
{
	memset(r->user, 0, RECORD_BYTES);
	memcpy(r->user, bytes, size < USER_BUFFER_BYTES ? size : USER_BUFFER_BYTES);
	if (code == PELMIX_IOCTL_WRITE_PCI && size >= 20)
		send_pci_write(r, r->user);
	else
		send(r, code, r->user);
}

static int replay_file(struct replay *r, const char *path)
{
	static uint8_t data[1u << 16];
	uint32_t code;
	size_t size, at = 1;
	FILE *file = fopen(path, "rb");

	if (!file)
		return -1;
	size = fread(data, 1, sizeof(data), file);
	fclose(file);
	if (size < 2)
		return 0;
	if (data[0] >= FUZZ_RAW_CODE_MARK) {
		if (size < 6)
			return 0;
		memcpy(&code, data + 1, 4);
		at = 5;
	} else {
		code = known_codes[data[0] % KNOWN_CODES];
	}
	pin_to(r, data[at++]);
	send_record(r, code, data + at, size - at);
	return 1;
}

static uint64_t next_random(uint64_t *state)
{
	*state ^= *state << 13;
	*state ^= *state >> 7;
	*state ^= *state << 17;
	return *state;
}

/* Record fields: mostly small numbers (sizes, buses, offsets the driver can act on), some
 * edges and some noise. */
static uint32_t random_field(uint64_t *state)
{
	static const uint32_t edges[] = { 0, 1, 3, 4, 7, 8, 0xFF, 0x100, 0xFFF, 0x1000, 0x1FFFC,
					  0x20000, 0x10000, 0x10008, 0x7FFFFFFF, 0x80000000,
					  0xFFFFFFFC, 0xFFFFFFFF };
	uint64_t pick = next_random(state);

	switch (pick % 4) {
	case 0:
	case 1:
		return (uint32_t)(pick >> 8) % 0x1000;
	case 2:
		return edges[(pick >> 8) % (sizeof(edges) / sizeof(edges[0]))];
	default:
		return (uint32_t)(pick >> 32);
	}
}

static void send_random(struct replay *r, uint64_t *state)
{
	uint8_t record[RECORD_BYTES];
	uint64_t pick = next_random(state);
	uint32_t code = known_codes[pick % KNOWN_CODES];
	size_t i;

	/* Random PCI writes could move the configuration window or switch off the disk the
	 * guest runs from; the corpus's write covers that path. */
	if (code == PELMIX_IOCTL_WRITE_PCI)
		code = PELMIX_IOCTL_READ_PCI;
	if ((pick >> 8) % 16 == 0)
		code = (uint32_t)next_random(state); /* unknown codes */
	for (i = 0; i < RECORD_BYTES; i += 4) {
		uint32_t field = random_field(state);

		memcpy(record + i, &field, 4);
	}
	/* A base clock measurement lasts 1/rate seconds: keep the burst short. */
	if (code == PELMIX_IOCTL_BASE_CLOCK && record_u32(record, 0) != 0 && record_u32(record, 0) < 50)
		memcpy(record, &(uint32_t){ 1000 }, 4);
	pin_to(r, (unsigned)(pick >> 16));
	switch ((pick >> 24) % 32) {
	case 0:
		r->sent++;
		if (ioctl(r->fd, code, r->unmapped) != 0)
			r->failed++;
		return;
	case 1:
		r->sent++;
		if (ioctl(r->fd, code, (void *)(uintptr_t)1) != 0)
			r->failed++;
		return;
	default:
		send_record(r, code, record, sizeof(record));
	}
}

static double seconds_since(const struct timespec *start)
{
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return (double)(now.tv_sec - start->tv_sec) + (now.tv_nsec - start->tv_nsec) / 1e9;
}

static int command_replay(const char *directory, double seconds, unsigned count)
{
	struct replay r = { .cpus = sysconf(_SC_NPROCESSORS_ONLN) };
	struct dirent *entry;
	struct timespec start;
	unsigned corpus = 0, i;
	uint64_t state = 0x9E3779B97F4A7C15ull;
	uint32_t release = 0;
	DIR *dir;

	r.fd = open_device();
	if (r.fd < 0)
		return 1;
	r.user = mmap(NULL, USER_BUFFER_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	r.unmapped = mmap(NULL, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (r.user == MAP_FAILED || r.unmapped == MAP_FAILED || r.cpus < 1)
		return 1;
	dir = opendir(directory);
	if (!dir) {
		fprintf(stderr, "%s: %s\n", directory, strerror(errno));
		return 1;
	}
	while ((entry = readdir(dir)) != NULL) {
		char path[4096];

		if (entry->d_name[0] == '.')
			continue;
		snprintf(path, sizeof(path), "%s/%s", directory, entry->d_name);
		if (replay_file(&r, path) > 0)
			corpus++;
	}
	closedir(dir);
	clock_gettime(CLOCK_MONOTONIC, &start);
	for (i = 0; i < count && seconds_since(&start) < seconds; i++)
		send_random(&r, &state);
	/* The CPUID limit may have been switched on; give the guest its full CPUID back. */
	ioctl(r.fd, PELMIX_IOCTL_LIMIT_MAX_CPUID, &release);
	printf("replayed %u corpus records and %u random requests in %.1f s: %u answered, "
	       "%u refused\n", corpus, i, seconds_since(&start), r.sent - r.failed, r.failed);
	close(r.fd);
	return corpus > 0 ? 0 : 1;
}

/* ---- pty ------------------------------------------------------------------------------- */

/* The terminal's switch to the full-screen display (smcup of xterm-like terminals). */
static const char screen_started[] = "\033[?1049h";
#define SCREEN_MARK_BYTES (sizeof(screen_started) - 1)

/* Whether the output seen so far, of which tail keeps the last bytes, shows the marker. */
static int saw_screen_start(char tail[SCREEN_MARK_BYTES * 2 + 1], const char *bytes, size_t count)
{
	size_t kept = strlen(tail), i;

	for (i = 0; i < count; i++) {
		if (kept == SCREEN_MARK_BYTES * 2) {
			memmove(tail, tail + SCREEN_MARK_BYTES, SCREEN_MARK_BYTES);
			kept = SCREEN_MARK_BYTES;
		}
		tail[kept++] = bytes[i] ? bytes[i] : ' ';
		tail[kept] = '\0';
		if (strstr(tail, screen_started))
			return 1;
	}
	return 0;
}

static int command_pty(double seconds, char **argv)
{
	struct winsize size = { .ws_row = 40, .ws_col = 120 };
	struct timespec start, screen_at, quit_at;
	char tail[SCREEN_MARK_BYTES * 2 + 1] = "";
	int master, status = 0, screen = 0, quit_sent = 0, killed = 0;
	pid_t child = forkpty(&master, NULL, NULL, &size);

	if (child < 0) {
		perror("forkpty");
		return 1;
	}
	if (child == 0) {
		execvp(argv[0], argv);
		perror(argv[0]);
		_exit(127);
	}
	clock_gettime(CLOCK_MONOTONIC, &start);
	for (;;) {
		struct pollfd p = { .fd = master, .events = POLLIN };
		char buffer[4096];
		ssize_t n;

		if (waitpid(child, &status, WNOHANG) == child)
			break;
		if (poll(&p, 1, 100) > 0 && (n = read(master, buffer, sizeof(buffer))) > 0) {
			fwrite(buffer, 1, (size_t)n, stdout);
			if (!screen && saw_screen_start(tail, buffer, (size_t)n)) {
				screen = 1;
				clock_gettime(CLOCK_MONOTONIC, &screen_at);
			}
		}
		/* A couple of refreshes on the screen, then quit as a user would. */
		if (!quit_sent && ((screen && seconds_since(&screen_at) >= 2.5) ||
				   seconds_since(&start) >= seconds)) {
			quit_sent = write(master, "q", 1) == 1;
			clock_gettime(CLOCK_MONOTONIC, &quit_at);
		}
		if (!killed && ((quit_sent && seconds_since(&quit_at) >= 15.0) ||
				seconds_since(&start) >= seconds + 30.0)) {
			kill(child, SIGKILL);
			killed = 1;
		}
	}
	fflush(stdout);
	if (WIFSIGNALED(status))
		printf("\nPTY-RESULT %s by signal %d\n", killed ? "hung, killed" : "crashed",
		       WTERMSIG(status));
	else
		printf("\nPTY-RESULT exited %d%s\n", WEXITSTATUS(status), quit_sent ? " after q" : "");
	return WIFSIGNALED(status) ? 1 : 0;
}

int main(int argc, char **argv)
{
	if (argc >= 2 && strcmp(argv[1], "version") == 0)
		return command_version();
	if (argc >= 2 && strcmp(argv[1], "answers") == 0)
		return command_answers();
	if (argc >= 3 && strcmp(argv[1], "refused") == 0)
		return command_refused((uid_t)strtoul(argv[2], NULL, 10));
	if (argc >= 5 && strcmp(argv[1], "replay") == 0)
		return command_replay(argv[2], strtod(argv[3], NULL), (unsigned)strtoul(argv[4], NULL, 10));
	if (argc >= 4 && strcmp(argv[1], "pty") == 0)
		return command_pty(strtod(argv[2], NULL), argv + 3);
	fprintf(stderr, "usage: pelmix_probe version | refused UID | answers | replay DIR SECONDS COUNT | "
			"pty SECONDS COMMAND...\n");
	return 2;
}
