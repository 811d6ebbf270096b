"""Lumivex's exact image operations on NumPy arrays.

Pictures are uint8 arrays: (H, W, 3) colour in red-green-blue order (NumPy's and
scikit-image's), or blue-green-red with channels="bgr" (OpenCV's); or (H, W) gray, which
stands for the colour picture of three equal channels and gives a gray result. Any other
dtype, rank or channel count raises TypeError or ValueError; nothing is converted.

Every operation returns a new array of the input's shape, or writes into out= (an array of
that shape) and returns it; the input is never changed. What is copied: a C-contiguous colour
input (any row stride, in fact) is read where it lies. A gray input, a view whose pixels or
channels are not packed, and colour input to gray and threshold in red-green-blue order (the
kernels weigh blue first) are copied one row at a time into a few scratch rows; otsu of a
colour array and write copy the picture once into the kernels' own blue-green-red image, and
read copies the decoded picture once into the new array. An out= array that shares memory
with the input gets the result once it is complete.

The operations run without the GIL, so threads work on several pictures at once. The 3 x 3
operations (median, dilate, erode, sobel, prewitt) keep the outer rows and columns as they
are, and a picture under 3 pixels wide or high comes out unchanged. Results are the bytes
lumivex-cli writes for the same picture and operations.

lumivex.dask runs the operations on dask arrays and batches of files on a cluster.
"""

from lumivex import _lumivex

__version__ = _lumivex.__version__

__all__ = [
    "gray",
    "threshold",
    "invert",
    "median",
    "dilate",
    "erode",
    "sobel",
    "prewitt",
    "otsu",
    "read",
    "write",
]

_run = _lumivex.run


def gray(img, *, channels="rgb", out=None):
    """Grayscale: every byte of a pixel becomes the pixel's gray value.

    The gray value is 0.3 R + 0.59 G + 0.11 B evaluated in 80-bit extended precision in that
    order (R 0.3, G 0.59, their sum, B 0.11, the final sum), then rounded to the nearest
    integer, ties to even; about 1 % of all colours lie on a half. A gray input comes out as it
    is. Colour input in red-green-blue order is read a row at a time into scratch with red and
    blue exchanged, as the kernels weigh blue first.
    """
    return _run("gray", img, 127, channels, out)


def threshold(img, t=127, *, channels="rgb", out=None):
    """Threshold: white (255 in every byte) where the gray value exceeds t, black (0) elsewhere.

    The gray value is gray()'s; t is a whole number from 0 to 255 (ValueError otherwise).
    Colour input in red-green-blue order is read a row at a time into scratch with red and blue
    exchanged.
    """
    return _run("threshold", img, t, channels, out)


def invert(img, *, channels="rgb", out=None):
    """Inversion: every byte b becomes 255 - b."""
    return _run("invert", img, 127, channels, out)


def median(img, *, channels="rgb", out=None):
    """3 x 3 median: each byte becomes the median of its channel's nine bytes around it.

    The outer rows and columns keep their values; a picture under 3 pixels wide or high comes
    out unchanged.
    """
    return _run("median", img, 127, channels, out)


def dilate(img, *, channels="rgb", out=None):
    """Binary dilation with the 3 x 3 cross, black the foreground.

    A pure-white pixel (255, 255, 255) with a pure-black (0, 0, 0) neighbour above, below, left
    or right becomes pure black. Pixels of any other colour keep their value and count as
    neighbours of neither kind. The outer rows and columns keep their values.
    """
    return _run("dilate", img, 127, channels, out)


def erode(img, *, channels="rgb", out=None):
    """Binary erosion with the 3 x 3 cross, black the foreground.

    A pure-black pixel (0, 0, 0) with a pure-white (255, 255, 255) neighbour above, below, left
    or right becomes pure white. Pixels of any other colour keep their value and count as
    neighbours of neither kind. The outer rows and columns keep their values.
    """
    return _run("erode", img, 127, channels, out)


def sobel(img, *, channels="rgb", out=None):
    """Sobel edges, each channel on its own: max(clamp(V), clamp(H)).

    V is the row below minus the row above and H the right column minus the left, each weighted
    1, 2, 1; both sums are clamped to 0..255, with no absolute value. The outer rows and
    columns keep their values.
    """
    return _run("sobel", img, 127, channels, out)


def prewitt(img, *, channels="rgb", out=None):
    """Prewitt edges, each channel on its own: max(clamp(V), clamp(H)).

    V is the row below minus the row above and H the left column minus the right, weights
    1, 1, 1; both sums are clamped to 0..255, with no absolute value. The outer rows and
    columns keep their values.
    """
    return _run("prewitt", img, 127, channels, out)


def otsu(img, *, channels="rgb"):
    """Otsu's threshold for threshold(), as an int.

    With the classes g <= T (black) and g > T (white), the T in 0..254 that maximises
    n0 n1 (mean0 - mean1)^2, computed exactly in integers; the smallest such T on ties. For a
    colour array g is each pixel's gray value (gray()'s rule; the array is copied once, whole,
    into the kernels' blue-green-red image); for a gray (H, W) array g is the array's own
    values. ValueError when no T puts pixels on both sides (fewer than two gray levels).
    """
    return _lumivex.otsu(img, channels)


def read(path, *, channels="rgb"):
    """The picture of a file, as a new (H, W, 3) uint8 array.

    The format is the one the extension names, letter case ignored: .bmp; .jpg, .jpeg; .png;
    .tif, .tiff; .pnm, .ppm, .pgm, .pbm. Gray and bilevel pictures give three equal channels.
    Raises OSError (FileNotFoundError, PermissionError, ...) when the file cannot be opened,
    MemoryError when the picture is larger than the memory bound (the lesser of 4 GiB and half
    the physical memory), and ValueError for every other failure: an extension of no format,
    not a picture, damaged, cut short, a form that is not read.
    """
    return _lumivex.read(path, channels)


def write(path, img, *, channels="rgb"):
    """Writes img to path, replacing the file whole or not at all.

    The format is the one the extension names, letter case ignored: .bmp (24-bit), .jpg
    (baseline, quality 88), .png (8-bit RGB), .tif or .tiff (8-bit RGB, LZW), .ppm or .pnm
    (P6). A gray array is written as three equal channels. The array is copied once into the
    kernels' blue-green-red image. Raises ValueError for a name of no format or an array
    without pixels, OSError when the file cannot be created or written.
    """
    _lumivex.write(path, img, channels)
