<html>
<head>
<meta charset="utf-8">
<title><?cs var:localize("messages.title") ?></title>
<link rel="stylesheet" href="style.css">
</head>
<body class='frame'>
<div class='nav'><?cs each:f = features ?><a href="webadmin?action=<?cs var:url_escape(f.action) ?>"><?cs var:html_escape(f.label) ?></a> <?cs /each ?></div>
<div class='content'>
<?TEMPLATE client ?>
</div>
<?cs if:KX.err ?><div class='errors'><h2><?cs var:localize("messages.errors") ?></h2><pre><?cs var:html_escape(KX.err) ?><?cs each:e = KX.err ?>
<?cs var:html_escape(e) ?><?cs /each ?></pre></div><?cs /if ?>
</body>
</html>
