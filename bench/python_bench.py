#!/usr/bin/env python3
"""Benchmarks of the Python package lumivex (not tests: nothing here passes or fails).

  PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--quick] [--no-dask]

1. Every operation per call on a 4000 x 3000 colour picture, beside OpenCV-Python's nearest
   equivalent (the table of bench/opencv_counterpart.h, one thread) and scikit-image's, with
   the medians of interleaved repetitions.
2. The call overhead: the same calls on a 64 x 64 picture.
3. Eight Python threads over eight pictures against one thread over the same eight.
4. The dask path: sobel over a big picture in 2000 x 2000 chunks (20000 x 20000 unless
   --quick) against the whole-picture call, and each worker's peak memory.
"""

import argparse
import concurrent.futures
import os
import statistics
import time

import numpy as np

import lumivex


def median_seconds(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def per_call_table(image, repeats, label, unit, scale):
    import cv2
    import skimage.color
    import skimage.filters
    import skimage.morphology
    import skimage.util

    cv2.setNumThreads(1)
    bgr = np.ascontiguousarray(image[..., ::-1])
    cross = cv2.getStructuringElement(cv2.MORPH_CROSS, (3, 3))
    prewitt_v = np.array([[-1, -1, -1], [0, 0, 0], [1, 1, 1]], np.float32)
    prewitt_h = np.array([[1, 0, -1], [1, 0, -1], [1, 0, -1]], np.float32)
    footprint = skimage.morphology.diamond(1)[..., None]

    def cv_edges(kernel_v, kernel_h):
        return cv2.max(cv2.filter2D(bgr, cv2.CV_8U, kernel_v), cv2.filter2D(bgr, cv2.CV_8U, kernel_h))

    rows = {
        "gray": (lambda: cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY),
                 lambda: skimage.color.rgb2gray(image)),
        "threshold": (lambda: cv2.threshold(cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY), 127, 255,
                                            cv2.THRESH_BINARY),
                      lambda: skimage.color.rgb2gray(image) > 127 / 255),
        "invert": (lambda: cv2.bitwise_not(bgr), lambda: skimage.util.invert(image)),
        "median": (lambda: cv2.medianBlur(bgr, 3),
                   lambda: skimage.filters.median(image, np.ones((3, 3, 1), bool))),
        "dilate": (lambda: cv2.erode(bgr, cross),
                   lambda: skimage.morphology.erosion(image, footprint)),
        "erode": (lambda: cv2.dilate(bgr, cross),
                  lambda: skimage.morphology.dilation(image, footprint)),
        "sobel": (lambda: cv2.max(cv2.Sobel(bgr, cv2.CV_8U, 0, 1), cv2.Sobel(bgr, cv2.CV_8U, 1, 0)),
                  lambda: skimage.filters.sobel(image, axis=(0, 1))),
        "prewitt": (lambda: cv_edges(prewitt_v, prewitt_h),
                    lambda: skimage.filters.prewitt(image, axis=(0, 1))),
    }
    print(f"\n{label}: medians of {repeats} interleaved calls, {unit}")
    print(f"{'operation':10} {'lumivex rgb':>12} {'lumivex bgr':>12} {'OpenCV':>10} "
          f"{'skimage':>10} {'rgb/OpenCV':>11}")
    skimage_repeats = max(1, repeats // 5) if image.size > 1 << 20 else repeats
    for name, (opencv, skimage_call) in rows.items():
        function = getattr(lumivex, name)
        times = {"rgb": [], "bgr": [], "cv": []}
        for _ in range(repeats):
            times["rgb"].append(median_seconds(lambda: function(image), 1))
            times["bgr"].append(median_seconds(lambda: function(bgr, channels="bgr"), 1))
            times["cv"].append(median_seconds(opencv, 1))
        ski = median_seconds(skimage_call, skimage_repeats)
        rgb, own, cv = (statistics.median(times[k]) for k in ("rgb", "bgr", "cv"))
        print(f"{name:10} {rgb * scale:12.2f} {own * scale:12.2f} {cv * scale:10.2f} "
              f"{ski * scale:10.2f} {rgb / cv:11.2f}")


def small_call_overhead(repeats):
    import cv2

    image = np.random.default_rng(2).integers(0, 256, (64, 64, 3), dtype=np.uint8)
    calls = {
        "lumivex.invert": lambda: lumivex.invert(image),
        "lumivex.invert out=": lambda: lumivex.invert(image, out=out),
        "lumivex.gray": lambda: lumivex.gray(image),
        "lumivex.gray bgr": lambda: lumivex.gray(image, channels="bgr"),
        "lumivex.median": lambda: lumivex.median(image),
        "cv2.bitwise_not": lambda: cv2.bitwise_not(image),
        "cv2.cvtColor": lambda: cv2.cvtColor(image, cv2.COLOR_BGR2GRAY),
        "cv2.medianBlur": lambda: cv2.medianBlur(image, 3),
        "numpy 255 - a": lambda: 255 - image,
    }
    out = np.empty_like(image)
    print(f"\n64 x 64: microseconds a call, median of {repeats} batches of 1000")
    for name, call in calls.items():
        def thousand():
            for _ in range(1000):
                call()
        print(f"{name:22} {median_seconds(thousand, repeats) * 1e3:8.2f}")


def thread_scaling(images, repeats):
    outs = [np.empty_like(image) for image in images]
    small = [np.ascontiguousarray(image[:300, :400]) for image in images]
    small_outs = [np.empty_like(image) for image in small]

    def small_work(k):
        # Pictures that stay in each processor's own caches: the GIL alone would show here.
        for _ in range(100):
            lumivex.median(small[k], out=small_outs[k])

    print(f"\nmedian over {len(images)} pictures, one thread against eight")
    for label, work in [
        ("4000 x 3000, new arrays", lambda k: lumivex.median(images[k])),
        ("4000 x 3000, out=", lambda k: lumivex.median(images[k], out=outs[k])),
        ("400 x 300 x 100, out=", small_work),
    ]:
        def one_thread():
            for k in range(len(images)):
                work(k)

        def eight_threads():
            with concurrent.futures.ThreadPoolExecutor(8) as pool:
                list(pool.map(work, range(len(images))))

        single = median_seconds(one_thread, repeats)
        eight = median_seconds(eight_threads, repeats)
        print(f"  {label:24} one thread {single * 1e3:6.1f} ms, eight {eight * 1e3:6.1f} ms: "
              f"{single / eight:.2f} x")


def dask_path(side, chunk, workers):
    import dask
    import dask.array as da
    from distributed import Client, LocalCluster

    import lumivex.dask

    def made(block_info=None):
        # Random bytes of a seed of the chunk's own: nothing large travels with the tasks.
        info = block_info[None]
        seed = info["chunk-location"][0] * 1000 + info["chunk-location"][1]
        return np.random.default_rng(seed).integers(0, 256, info["chunk-shape"], dtype=np.uint8)

    def picture():
        return da.map_blocks(made, chunks=((chunk,) * (side // chunk), (chunk,) * (side // chunk),
                                           (3,)), dtype=np.uint8)

    def corner(block):
        return block[:1, :1, :1].copy()

    edges = lumivex.dask.apply(picture(), "sobel").map_blocks(corner, chunks=(1, 1, 1))
    made_only = picture().map_blocks(corner, chunks=(1, 1, 1))

    gib = side * side * 3 / 2**30
    chunk_mib = chunk * chunk * 3 / 2**20
    print(f"\ndask: sobel over {side} x {side} ({gib:.2f} GiB) in {chunk} x {chunk} chunks "
          f"of {chunk_mib:.1f} MiB")
    # The cluster first, before this process holds the whole picture; each worker's peak
    # resident size is reset (clear_refs 5) before the run and read (VmHWM) after it.
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=":0", memory_limit=0) as cluster, Client(cluster) as client:
        client.run(reset_peak)
        start = time.perf_counter()
        client.compute(made_only).result()
        cluster_making = time.perf_counter() - start
        before = client.run(reset_peak)
        start = time.perf_counter()
        client.compute(edges).result()
        clustered = time.perf_counter() - start
        peaks = client.run(peak_mib)
    print(f"  LocalCluster, {workers} worker processes: {clustered:6.2f} s, of which making the "
          f"chunks about {cluster_making:.2f} s")
    growth = sorted(peaks[worker] - before[worker] for worker in peaks)
    print("  worker peak RSS (MiB): " + ", ".join(f"{mib:.0f}" for mib in sorted(peaks.values()))
          + "; above each worker's size before the run: "
          + ", ".join(f"{mib:.0f}" for mib in growth))

    with dask.config.set(scheduler="synchronous"):
        start = time.perf_counter()
        made_only.compute()
        making = time.perf_counter() - start
        start = time.perf_counter()
        edges.compute()
        synchronous = time.perf_counter() - start
    whole = picture().compute()
    out = np.empty_like(whole)
    start = time.perf_counter()
    lumivex.sobel(whole)
    whole_call = time.perf_counter() - start
    start = time.perf_counter()
    lumivex.sobel(whole, out=out)
    whole_out = time.perf_counter() - start
    print(f"  whole-picture call, one thread:    {whole_call:6.2f} s ({whole_out:.2f} s into out=)")
    print(f"  dask, synchronous (one thread):    {synchronous:6.2f} s, of which making the "
          f"chunks {making:.2f} s: {(synchronous - making) / whole_call:.2f} x the whole call")


def reset_peak():
    """Resets this process's peak resident size to its present size, which it returns (MiB)."""
    with open("/proc/self/clear_refs", "w") as file:
        file.write("5")
    return peak_mib()


def peak_mib():
    with open("/proc/self/status") as file:
        for line in file:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer repetitions, smaller dask")
    parser.add_argument("--no-dask", action="store_true")
    parser.add_argument("--dask-side", type=int, default=None)
    parser.add_argument("--only-dask", action="store_true")
    args = parser.parse_args()
    repeats = 3 if args.quick else 11
    print(f"lumivex {lumivex.__version__}, numpy {np.__version__}, {os.cpu_count()} processors")
    if not args.only_dask:
        rng = np.random.default_rng(1)
        photo = rng.integers(0, 256, (3000, 4000, 3), dtype=np.uint8)
        per_call_table(photo, repeats, "4000 x 3000", "milliseconds", 1e3)
        small_call_overhead(repeats)
        thread_scaling([photo.copy() for _ in range(8)], max(3, repeats // 2))
        del photo
    if not args.no_dask:
        side = args.dask_side or (4000 if args.quick else 20000)
        dask_path(side, 2000, workers=8)


if __name__ == "__main__":
    main()
