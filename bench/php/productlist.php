<?php
// Benchmark fixture (bench/load-test): the product list, as tavlesrv builds it.
require __DIR__ . '/common.php';

$sql = 'SELECT id, rwx_all, web, sale, productcode, producttext, piece, instock, price, '
    . 'real_cost, picture FROM product'
    . (logged_in() ? ' WHERE instock>0' : ' WHERE rwx_all=5 AND instock>0')
    . ' ORDER BY productgroup, productcode';

$row = function (array $r): string {
    $line = '<div class="productline">';
    if ((string) $r['picture'] !== '') {
        $line .= '<img class="productpicture" src="' . $r['picture'] . '" alt="BILDE"><br>';
    }
    return $line . '<div class="productcode">' . $r['productcode']
        . '</div><div class="producttext">' . $r['producttext']
        . '</div><div class="productprice">' . sprintf('%12.2f', (float) $r['price'])
        . ' kr</div><div class="productcount">' . $r['instock'] . ' ' . $r['piece']
        . "</div></div>\r";
};

list_page('productlist.html', 'Lagerliste produkt', fn() => $sql, $row);
