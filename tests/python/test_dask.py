import os

import dask
import dask.array as da
import numpy as np
import pytest

import lumivex
import lumivex.dask
from conftest import OPERATIONS, data_path, picture

TIMEOUT = 60


@pytest.fixture(scope="module")
def client():
    """A LocalCluster of two workers, in this process, for the tests of this file."""
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=False,
                                       dashboard_address=":0")
    client = distributed.Client(cluster, timeout=TIMEOUT)
    yield client
    client.close(timeout=TIMEOUT)
    cluster.close(timeout=TIMEOUT)


# (height, width, chunks): chunks of 1 and 2 pixels, chunk borders next to the picture's border,
# uneven last chunks, one chunk.
CASES = [(23, 31, (7, 5)), (9, 11, (1, 2)), (9, 11, (2, 1)), (23, 31, (23, 31)), (23, 31, (10, 30))]


@pytest.mark.parametrize("name", OPERATIONS)
def test_apply_equals_the_whole_picture(name):
    for height, width, chunks in CASES:
        image = picture(height, width)
        for img in (image, image[..., 0]):
            expected = getattr(lumivex, name)(img)
            array = da.from_array(img, chunks=chunks + img.shape[2:])
            result = lumivex.dask.apply(array, name)
            assert result.chunks == array.chunks
            with dask.config.set(scheduler="synchronous"):
                assert np.array_equal(result.compute(), expected), chunks


def test_apply_takes_functions_options_and_split_channels(client):
    image = picture(40, 33)
    array = da.from_array(image, chunks=(9, 8, 1))
    result = lumivex.dask.apply(array, lumivex.threshold, t=90, channels="bgr")
    computed = client.compute(result).result(timeout=TIMEOUT)
    assert np.array_equal(computed, lumivex.threshold(image, 90, channels="bgr"))
    edges = client.compute(lumivex.dask.apply(array, lumivex.sobel)).result(timeout=TIMEOUT)
    assert np.array_equal(edges, lumivex.sobel(image))


@pytest.mark.parametrize(
    "array, op, kind",
    [
        (np.zeros((4, 4), np.uint8), "gray", TypeError),
        (da.zeros((4, 4), dtype=np.float32), "gray", TypeError),
        (da.zeros((4, 4, 4), dtype=np.uint8), "gray", ValueError),
        (da.zeros((4, 4), dtype=np.uint8), "blur", ValueError),
        (da.zeros((4, 4), dtype=np.uint8), np.max, TypeError),
    ],
)
def test_apply_refuses(array, op, kind):
    with pytest.raises(kind):
        lumivex.dask.apply(array, op)


@pytest.fixture
def inputs(tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    paths = []
    for k, name in enumerate(["a.png", "b.bmp", "c.TIF"]):
        lumivex.write(folder / name, picture(20 + k, 17, seed=k))
        paths.append(str(folder / name))
    return paths


def test_batch_writes_every_output(client, inputs, tmp_path):
    out = tmp_path / "out"
    report = lumivex.dask.batch(inputs, out, ["gray", "threshold:100", "median"], client=client,
                                timeout=TIMEOUT)
    assert report.failed == []
    assert report.written == [str(out / name) for name in ["a.png", "b.bmp", "c.tif"]]
    for source, target in zip(inputs, report.written):
        expected = lumivex.median(lumivex.threshold(lumivex.gray(lumivex.read(source)), 100))
        assert np.array_equal(lumivex.read(target), expected)


def test_batch_starts_a_local_cluster_of_its_own(inputs, tmp_path):
    report = lumivex.dask.batch(inputs[1:2], tmp_path / "out", ["sobel"], timeout=TIMEOUT)
    assert report == ([str(tmp_path / "out" / "b.bmp")], [])


def test_batch_connects_to_a_scheduler_address(client, inputs, tmp_path):
    report = lumivex.dask.batch(inputs[:1], tmp_path / "out", ["invert"],
                                client=client.scheduler.address, timeout=TIMEOUT)
    assert report == ([str(tmp_path / "out" / "a.png")], [])


def test_batch_reports_each_failure_with_its_file(client, inputs, tmp_path):
    broken = data_path("bmpsuite", "b", "shortfile.bmp")
    unnamed = tmp_path / "in" / "notes.txt"
    unnamed.write_text("no picture")
    out = tmp_path / "out"
    report = lumivex.dask.batch([inputs[0], broken, str(unnamed)], out, "invert", format="png",
                                client=client, timeout=TIMEOUT)
    assert report.written == [str(out / "a.png")]
    assert [path for path, _ in report.failed] == [broken, str(unnamed)]
    for path, message in report.failed:
        assert os.path.abspath(path) in message
    missing = lumivex.dask.batch([str(tmp_path / "gone.bmp")], out, "invert", client=client,
                                 timeout=TIMEOUT)
    assert missing.failed == [(str(tmp_path / "gone.bmp"),
                               f'Cannot open file "{tmp_path / "gone.bmp"}". No such file or directory')]
    assert sorted(os.listdir(out)) == ["a.png"]


@pytest.mark.parametrize("case", ["same output", "replaces an input"])
def test_batch_refuses_clashes_before_any_work(client, inputs, tmp_path, case):
    if case == "same output":
        other = tmp_path / "other"
        other.mkdir()
        lumivex.write(other / "a.bmp", picture(5, 5))
        paths, out = [inputs[0], str(other / "a.bmp")], tmp_path / "out"
        words = "would both be written to"
    else:
        paths, out = inputs, tmp_path / "in"
        words = "would replace an input"
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(ValueError, match=words):
        lumivex.dask.batch(paths, out, "invert", format="bmp", client=client, timeout=TIMEOUT)
    assert sorted(os.listdir(tmp_path)) == before


def test_batch_refuses_bad_words(inputs, tmp_path):
    for ops, format in [(["threshold:300"], None), (["blur"], None), (["invert"], "gif")]:
        with pytest.raises(ValueError):
            lumivex.dask.batch(inputs, tmp_path / "out", ops, format=format, timeout=TIMEOUT)
    assert not (tmp_path / "out").exists()
